#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>

#include "diff/text_buffer.h"

namespace quorvex {

// Where a diff's text goes, as it is made.
using DiffSink = std::function<void(std::string_view)>;

// How a diff is written: plain, or with the terminal's colours (removed lines red, added
// lines green, hunk headers cyan, file headers bold).
struct DiffStyle {
    bool color = false;
    // For a terminal: control characters and bidirectional overrides in the text shown
    // escaped (see ShownLine), so that a file cannot drive the terminal. Into a file or a
    // pipe the text stays as it is, for patch to apply.
    bool escape_controls = false;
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

// Writes the lines of one hunk of a unified diff whose header is written already. The old
// and the new text of the hunk's lines arrive in pieces. A line of the old text is paired
// with the line of the new one at the same place, except in the groups the caller names;
// a pair is shown removed and added when the caller marked a change in it or its texts
// differ, as context otherwise. Memory holds the text not written yet (a line or so) and
// the added lines of a run of changes, up to a limit past which they are written as they
// are.
class HunkPrinter {
  public:
    HunkPrinter(DiffStyle style, DiffSink sink);

    // Where more of each text is written.
    TextBuffer& OldText() { return old_.text; }
    TextBuffer& NewText() { return new_.text; }
    // Names a group; groups come in order, before the lines they hold are compared.
    void Join(const LineGroup& group);
    // A replacement changed old line `line`; marks come in order.
    void MarkChanged(std::uint64_t line);
    // Writes the lines both texts hold whole so far.
    void Compare() { Advance(false); }
    // Both texts have ended: writes the rest.
    void Finish();
    // Ready for the next hunk, keeping the room its buffers made.
    void Restart();

    // The two lines that head a file's diff: its path and the encodings of the old and the
    // new text.
    static std::string FileHeader(const std::string& path, const std::string& old_encoding,
                                  const std::string& new_encoding, DiffStyle style);
    static std::string HunkHeader(std::uint64_t old_first, std::uint64_t old_lines,
                                  std::uint64_t new_first, std::uint64_t new_lines,
                                  DiffStyle style);

  private:
    // One of the texts: what has arrived and is not written yet.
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
    // True when a change was marked in `lines` old lines from `first`.
    bool MarkedIn(std::uint64_t first, std::uint64_t lines);
    void WriteLines(Mark mark, std::string_view lines, std::uint64_t count);
    // One line, its line break (if it has one) included, onto `to`.
    void WriteLine(Mark mark, std::string_view line, std::string& to) const;
    void EndChange();
    void Flush();

    DiffStyle style_;
    DiffSink sink_;
    Side old_;
    Side new_;
    std::deque<LineGroup> groups_;
    std::deque<std::uint64_t> marked_;
    std::string out_;    // written lines not yet handed to the sink
    std::string added_;  // the added lines of the run of changes being written
};

}  // namespace quorvex
