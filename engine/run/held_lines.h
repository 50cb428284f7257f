#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "diff/line_search.h"

namespace quorvex {

// Lines a search found, copied to be told later, on another thread say.
class HeldLines {
  public:
    void Add(const FoundLine& line);
    bool Empty() const { return lines_.empty(); }
    // About how much memory the lines take.
    std::size_t Bytes() const {
        return texts_.size() + ranges_.size() * sizeof(TextRange) + lines_.size() * sizeof(Line);
    }
    // Tells `tell` each line, in the order they were added.
    template <class Tell>
    void TellEach(const Tell& tell) const {
        std::size_t text_from = 0;
        std::size_t ranges_from = 0;
        for (const Line& line : lines_) {
            tell(FoundLine{line.number,
                           std::string_view(texts_).substr(text_from, line.text_end - text_from),
                           std::span<const TextRange>(ranges_).subspan(
                               ranges_from, line.ranges_end - ranges_from)});
            text_from = line.text_end;
            ranges_from = line.ranges_end;
        }
    }
    // Forgets the lines, keeping the memory for the next.
    void Clear();

  private:
    struct Line {
        std::uint64_t number;
        std::size_t text_end;    // in texts_
        std::size_t ranges_end;  // in ranges_
    };
    std::string texts_;
    std::vector<TextRange> ranges_;
    std::vector<Line> lines_;
};

}  // namespace quorvex
