#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "search/content_replacer.h"
#include "text/encoding.h"

namespace quorvex {

// Calls `each(i, first, second)` for every UTF-16 unit of a content that ends in `bytes`,
// with its two bytes in the order they stand, the second at bytes[i], until `each` returns
// true. `offset` is where the bytes begin in the content; `unit_start` is the first byte of a
// unit they begin inside of.
template <typename Each>
void ForEachUnitEnd(std::string_view bytes, std::uint64_t offset, char unit_start, Each each) {
    for (std::size_t i = offset % 2 == 0 ? 1 : 0; i < bytes.size(); i += 2) {
        if (each(i, i > 0 ? bytes[i - 1] : unit_start, bytes[i])) {
            return;
        }
    }
}

// True when the UTF-16 unit of content of `form` whose bytes stand as `first`, `second` is
// the ASCII character `ascii`.
inline bool UnitIs(Encoding::Form form, char first, char second, char ascii) {
    return form == Encoding::Form::Utf16BE ? first == '\0' && second == ascii
                                           : first == ascii && second == '\0';
}

// Line breaks in bytes of content of `form` that begin at `offset` in it; in UTF-16 a unit
// they begin inside of counts when its first byte, `unit_start`, and their first byte make
// one.
std::uint64_t LineBreaks(std::string_view bytes, Encoding::Form form, std::uint64_t offset = 0,
                         char unit_start = '\0');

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
