#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "search/content_replacer.h"
#include "text/encoding.h"

namespace quorvex {

// Line breaks in content of `form`; `odd` when the bytes begin at an odd offset of UTF-16LE
// content (a unit they cut is not counted).
std::uint64_t LineBreaks(std::string_view bytes, Encoding::Form form, bool odd);

// True when a diff shows the lines of a replacement as changed: its text differs from what
// it replaced, or what it replaced spans lines (such lines are shown whole, so that every
// line shown as the same is one whose bytes no occurrence touched).
bool ShownAsChange(const ReplacementMark& mark, Encoding::Form form);

// A replacer's result, chunk by chunk, in its parts: the bytes between replacements and the
// replacements noted (ReplacedOutput::NoteReplacementsIn) in Marks().
class ReplacedParts {
  public:
    std::vector<ReplacementMark>& Marks() { return marks_; }

    // Calls `between(bytes)` for the bytes of the next chunk between replacements and
    // `replaced(mark)` for each replacement, in order; a replacement's own bytes are passed
    // over, also where a chunk cuts them. `last` with the content's end.
    template <typename Between, typename Replaced>
    void Split(std::string_view chunk, bool last, Between between, Replaced replaced) {
        const std::uint64_t end = produced_ + chunk.size();
        std::size_t position = Skip(0, chunk);
        std::size_t used = 0;
        for (; used < marks_.size(); ++used) {
            const ReplacementMark& mark = marks_[used];
            if (mark.at > end || (mark.at == end && !last)) {
                break;
            }
            const auto at = static_cast<std::size_t>(mark.at - produced_);
            between(chunk.substr(position, at - position));
            replaced(mark);
            skip_ = mark.replacement.size();
            position = Skip(at, chunk);
        }
        between(chunk.substr(position));
        marks_.erase(marks_.begin(), marks_.begin() + static_cast<std::ptrdiff_t>(used));
        produced_ = end;
    }

    // Forgets the chunks split so far.
    void Restart() {
        marks_.clear();
        produced_ = 0;
        skip_ = 0;
    }

  private:
    // Passes over what is left of a replacement from `at`; returns where the chunk goes on.
    std::size_t Skip(std::size_t at, std::string_view chunk);

    std::vector<ReplacementMark> marks_;
    std::uint64_t produced_ = 0;  // result bytes split so far
    std::uint64_t skip_ = 0;      // bytes of a replacement cut by the last chunk's end
};

}  // namespace quorvex
