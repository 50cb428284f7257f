#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace quorvex {

// A hunk of a diff as its first pass finds it: its lines in the old text and in the new
// one (counted from 0), and the bytes of the old content its lines take, from which the
// second pass reads it again to write it.
struct PlannedHunk {
    std::uint64_t old_first = 0;
    std::uint64_t old_lines = 0;
    std::uint64_t new_first = 0;
    std::uint64_t new_lines = 0;
    std::uint64_t content_begin = 0;
    std::uint64_t content_end = 0;
    bool loses = false;  // the export loses something in its lines
    // Where lines no replacement touched begin inside the hunk, about `part_size` apart: the
    // hunk can be shown in parts cut there, each on its own.
    std::vector<std::uint64_t> cuts;
};

// Shapes a diff's hunks, three lines of context each, from the old text's lines told in
// order: each either the same in the new text, or part of a group of lines that changed.
// Hunks whose context would meet or overlap are one. Knows no text: only line numbers and
// the content's byte offsets, so the pass that finds the hunks decodes nothing.
class HunkPlanner {
  public:
    // `part_size`: how far apart the hunk's cuts are, at least; 0 for none.
    HunkPlanner(std::function<void(const PlannedHunk&)> hunk_found, std::size_t part_size = 0)
        : hunk_found_(std::move(hunk_found)), part_size_(part_size) {}

    // The line at content bytes [begin, end) is the same in the new text.
    void Same(std::uint64_t begin, std::uint64_t end);
    // The `old_lines` lines at content bytes [begin, end) became `new_lines` lines; `loses`
    // when the export loses something in them.
    void Changed(std::uint64_t begin, std::uint64_t end, std::uint64_t old_lines,
                 std::uint64_t new_lines, bool loses);
    // The text has ended: the last hunk, if one is open, is told.
    void Finish();

  private:
    struct Line {
        std::uint64_t begin;
        std::uint64_t end;
    };
    // The last few same lines, told once for each line of a file: a ring, never allocated.
    class Lines {
      public:
        std::size_t size() const { return count_; }
        bool empty() const { return count_ == 0; }
        const Line& operator[](std::size_t i) const { return lines_[(first_ + i) % kRoom]; }
        const Line& front() const { return (*this)[0]; }
        void push_back(const Line& line) {
            lines_[(first_ + count_) % kRoom] = line;
            ++count_;
        }
        void pop_front() {
            first_ = (first_ + 1) % kRoom;
            --count_;
        }
        void clear() { count_ = 0; }

      private:
        static constexpr std::size_t kRoom = 8;  // past a hunk's trailing context and one more
        std::array<Line, kRoom> lines_{};
        std::size_t first_ = 0;
        std::size_t count_ = 0;
    };
    void Close(std::size_t trailing_kept);
    // A line no replacement touched begins at `begin` inside the hunk, or after it.
    void MayCut(std::uint64_t begin);

    std::function<void(const PlannedHunk&)> hunk_found_;
    std::uint64_t old_line_ = 0;  // the number of the next line told, in the old text
    std::uint64_t new_line_ = 0;  // and in the new one
    Lines leading_;               // same lines before a hunk, for its context
    Lines trailing_;              // same lines after its last change
    bool in_hunk_ = false;
    PlannedHunk hunk_;
    std::size_t part_size_;
    std::uint64_t cut_apart_ = 0;  // how far apart this hunk's cuts are
};

}  // namespace quorvex
