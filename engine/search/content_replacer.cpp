#include "search/content_replacer.h"

#include <algorithm>

namespace quorvex {

// Doubles the buffer as a string would grow, but never past the limit: the buffers passed
// on are kept for reuse, and room beyond the limit would be address space held for nothing.
// A new string is made because reserve() on the old one may round up to twice its capacity.
void ReplacedOutput::AppendBeyondRoom(std::string_view bytes) {
    const auto grow = [this](std::size_t size) {
        if (size <= buffer_->capacity()) {
            return;
        }
        std::string larger;
        larger.reserve(std::min(limit_, std::max(size, 2 * buffer_->capacity())));
        larger.append(*buffer_);
        buffer_->swap(larger);
    };
    while (buffer_->size() + bytes.size() > limit_) {
        const std::size_t room = buffer_->size() < limit_ ? limit_ - buffer_->size() : 0;
        grow(buffer_->size() + room);
        buffer_->append(bytes.data(), room);
        bytes.remove_prefix(room);
        passed_on_ += buffer_->size();
        flush_(*buffer_);
        buffer_->clear();
    }
    grow(buffer_->size() + bytes.size());
    buffer_->append(bytes);
}

void ReplacedOutput::HandOn() {
    if (buffer_ == nullptr || buffer_->empty()) {
        return;
    }
    passed_on_ += buffer_->size();
    flush_(*buffer_);
    buffer_->clear();
}

}  // namespace quorvex
