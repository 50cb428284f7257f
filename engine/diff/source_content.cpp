/*
 * Serves reads from one buffer, so a returned view may not outlive the next call.
 */
#include "diff/source_content.h"

#include <algorithm>

namespace quorvex {

std::string_view SourceContent::Read(std::uint64_t at, std::size_t size) {
    if (source_.HoldsRecently(at, size)) {
        source_.ReadContentAt(at, size, window_);
        window_at_ = at;
    } else if (at < window_at_ || at + size > window_at_ + window_.size()) {
        // Reads ahead for later requests: 100 bytes wanted with 4096-byte pieces load 4096, or
        // what is left of the content.
        const auto length = static_cast<std::size_t>(
            std::min<std::uint64_t>(std::max(size, piece_size_), source_.ContentSize() - at));
        source_.ReadContentAt(at, length, window_);
        window_at_ = at;
    }
    return std::string_view(window_).substr(static_cast<std::size_t>(at - window_at_), size);
}

}  // namespace quorvex
