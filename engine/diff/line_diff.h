#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>

#include "diff/spill_buffer.h"
#include "diff/text_buffer.h"

namespace quorvex {

// Where a diff's text goes, as it is made. `write` takes text. `copy_file`, when set, takes
// the first bytes of an open file instead (a long hunk kept in a temporary file), so that
// they need not pass through memory; it returns false when it cannot, and they are
// written then.
struct DiffSink {
    std::function<void(std::string_view)> write;
    SpillBuffer::CopyFile copy_file;
};

// How a diff is written: plain, or with the terminal's colours (removed lines red, added
// lines green, hunk headers cyan, file headers bold).
struct DiffStyle {
    bool color = false;
};

// Lines of the old text that became lines of the new text together: a replacement that
// adds or removes line breaks, or that several such replacements share. Lines are counted
// from 0; `last` is the last line of the group.
struct LineGroup {
    std::uint64_t old_first = 0;
    std::uint64_t old_last = 0;
    std::uint64_t new_first = 0;
    std::uint64_t new_last = 0;
};

// Compares an old and a new text that arrive in pieces and writes the unified diff of them,
// hunks with three lines of context. The texts are aligned, not searched for their longest
// common part: a line of the old text corresponds to the line of the new one at the same
// place, except in the groups the caller names. Memory holds a few lines and the hunk being
// made up to a limit (the rest waits in a temporary file): a hunk's header counts its lines
// and comes first, and a hunk can be as long as the texts.
class LineDiff {
  public:
    // `before_first_hunk` writes the file's header, if any hunk comes.
    LineDiff(DiffStyle style, std::function<void()> before_first_hunk, DiffSink sink);

    void AddOld(std::string_view text) { old_.text.Append(text); }
    void AddNew(std::string_view text) { new_.text.Append(text); }
    // Where more of each text may be written directly.
    TextBuffer& OldText() { return old_.text; }
    TextBuffer& NewText() { return new_.text; }
    // Names a group; groups come in order, before the lines they hold are compared.
    void Join(const LineGroup& group);
    // Compares the lines both texts hold whole so far.
    void Compare() { Advance(false); }
    // Both texts have ended: compares the rest and writes the last hunk.
    void Finish();

    bool AnyHunk() const { return any_hunk_; }

  private:
    // One of the texts: what has arrived and is not compared yet.
    struct Side {
        TextBuffer text;
        std::uint64_t line = 0;  // the number of the first line in `text`

        // The length of the first `count` lines, or npos when they have not all arrived; at
        // the end the last line needs no line break, and fewer may be `found`.
        std::size_t EndOfLines(std::uint64_t count, bool at_end, std::uint64_t& found) const;
        // Takes the first `size` bytes, which hold `lines` lines; they stay readable until
        // more text is written.
        std::string_view Take(std::size_t size, std::uint64_t lines);
    };
    enum class Mark : char { Context = ' ', Removed = '-', Added = '+' };

    void Advance(bool at_end);
    void Same(std::string_view lines);
    void Changed(std::string_view old_lines, std::string_view new_lines, std::uint64_t old_first,
                 std::uint64_t new_first);
    void EndChange();
    void CloseHunk();
    void WriteLine(Mark mark, std::string_view line);
    void Remember(std::deque<std::string>& lines, std::string_view line);

    DiffStyle style_;
    std::function<void()> before_first_hunk_;
    DiffSink sink_;
    Side old_;
    Side new_;
    std::deque<LineGroup> groups_;

    std::deque<std::string> leading_;   // the last lines before a hunk, for its context
    std::deque<std::string> trailing_;  // equal lines after a hunk's last change
    std::deque<std::string> spare_;     // line buffers kept for reuse
    bool in_hunk_ = false;
    bool any_hunk_ = false;
    std::uint64_t hunk_old_first_ = 0;
    std::uint64_t hunk_new_first_ = 0;
    std::uint64_t hunk_old_lines_ = 0;
    std::uint64_t hunk_new_lines_ = 0;
    SpillBuffer hunk_;
    SpillBuffer added_;  // the added lines of the change being written
};

}  // namespace quorvex
