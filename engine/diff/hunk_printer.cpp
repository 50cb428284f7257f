/*
 * Turns the old and the new text of a hunk into unified diff lines, reading both sides in step.
 * Line groups and marks are queued first; Advance then compares one line of each side, or a whole
 * group at once, and writes it as context or as removed and added lines. Added lines wait in their
 * own buffer until the run of changes ends, so that removed ones come first. Finish drains what is
 * left, and Restart clears the state for another hunk, whose lines count from 0 again.
 */
#include "diff/hunk_printer.h"

#include <algorithm>

#include "base/shown_name.h"

namespace quorvex {
namespace {

// Text is handed to the sink in pieces of about this size, and a run of added lines is
// kept back up to it.
constexpr std::size_t kHandOn = std::size_t{1} << 20;

constexpr std::string_view kNoNewline = "\\ No newline at end of file\n";
constexpr std::string_view kReset = "\x1b[m";

// Calls `each` with every line of `text`, its line break included.
template <typename Each>
void ForEachLine(std::string_view text, Each each) {
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::size_t length = end == std::string_view::npos ? text.size() : end + 1;
        each(text.substr(0, length));
        text.remove_prefix(length);
    }
}

// The line numbers of a hunk's header: from 1, or the line before an empty range.
std::string Range(std::uint64_t first, std::uint64_t lines) {
    // With first = 4, three lines give "5,3" and an empty range gives "4,0".
    return std::to_string(lines > 0 ? first + 1 : first) + "," + std::to_string(lines);
}

}  // namespace

std::string HunkPrinter::FileHeader(const std::string& path, const std::string& old_encoding,
                                    const std::string& new_encoding, DiffStyle style) {
    const std::string bold = style.color ? "\x1b[1m" : "";
    const std::string reset = style.color ? std::string(kReset) : "";
    const std::string shown = ShownName(path);
    return bold + "--- " + shown + "\t" + old_encoding + reset + "\n" + bold + "+++ " + shown +
           "\t" + new_encoding + reset + "\n";
}

std::string HunkPrinter::HunkHeader(std::uint64_t old_first, std::uint64_t old_lines,
                                    std::uint64_t new_first, std::uint64_t new_lines,
                                    DiffStyle style) {
    std::string header =
        "@@ -" + Range(old_first, old_lines) + " +" + Range(new_first, new_lines) + " @@";
    if (style.color) {
        header = "\x1b[36m" + header + std::string(kReset);
    }
    return header + "\n";
}

// Returns where the first `count` lines end, or npos when more text must come before that is
// known. At the end of the text it settles for fewer lines: "a\nb" with `count` 3 returns 3 and
// sets `found` to 2, the unended "b" counting as a line.
std::size_t HunkPrinter::Side::EndOfLines(std::uint64_t count, bool at_end,
                                          std::uint64_t& found) const {
    const std::string_view view = text.View();
    std::size_t end = 0;
    found = 0;
    for (; found < count; ++found) {
        const std::size_t line_break = view.find('\n', end);
        if (line_break != std::string_view::npos) {
            end = line_break + 1;
            continue;
        }
        if (!at_end) {
            return std::string_view::npos;
        }
        found += end < view.size() ? 1 : 0;
        return view.size();
    }
    return end;
}

// The returned view is read after Consume, so Consume must leave the taken bytes in place.
std::string_view HunkPrinter::Side::Take(std::size_t size, std::uint64_t lines) {
    const std::string_view taken = text.View().substr(0, size);
    text.Consume(size);
    line += lines;
    return taken;
}

HunkPrinter::HunkPrinter(DiffStyle style, DiffSink sink) : style_(style), sink_(std::move(sink)) {}

void HunkPrinter::Join(const LineGroup& group) {
    if (!groups_.empty() && group.old_first <= groups_.back().old_last) {
        // Begins on the last line of the one before: the two are one group.
        LineGroup& joined = groups_.back();
        joined.old_last = std::max(joined.old_last, group.old_last);
        joined.new_last = std::max(joined.new_last, group.new_last);
        return;
    }
    groups_.push_back(group);
}

// Marks are old line numbers in ascending order, because MarkedIn takes them from the front; a
// repeat of the last one is dropped.
void HunkPrinter::MarkChanged(std::uint64_t line) {
    if (marked_.empty() || marked_.back() != line) {
        marked_.push_back(line);
    }
}

// The order matters: Advance may still add to the waiting added lines, and EndChange must move
// those into the output before it is flushed.
void HunkPrinter::Finish() {
    Advance(true);
    EndChange();
    Flush();
}

// Output not yet flushed is dropped here, so Finish has to come first if it is to be kept.
void HunkPrinter::Restart() {
    for (Side* side : {&old_, &new_}) {
        side->text.Clear();
        side->line = 0;
    }
    groups_.clear();
    marked_.clear();
    out_.clear();
    added_.clear();
}

void HunkPrinter::Advance(bool at_end) {
    for (;;) {
        std::uint64_t old_lines = 1;
        std::uint64_t new_lines = 1;
        const bool grouped = !groups_.empty() && groups_.front().old_first <= old_.line;
        if (grouped) {
            const LineGroup& group = groups_.front();
            old_lines = group.old_last + 1 - std::min(group.old_last + 1, old_.line);
            new_lines = group.new_last + 1 - std::min(group.new_last + 1, new_.line);
        }
        std::uint64_t old_found = 0;
        std::uint64_t new_found = 0;
        const std::size_t old_end = old_.EndOfLines(old_lines, at_end, old_found);
        const std::size_t new_end = new_.EndOfLines(new_lines, at_end, new_found);
        // Nothing has been taken from either side yet, so a later call starts again at the same
        // lines with the group still queued.
        if (old_end == std::string_view::npos || new_end == std::string_view::npos) {
            break;
        }
        if (grouped) {
            groups_.pop_front();
        } else if (old_end == 0 && new_end == 0) {
            break;  // both texts have ended
        }
        const bool marked = MarkedIn(old_.line, old_found);
        const std::string_view old_text = old_.Take(old_end, old_found);
        const std::string_view new_text = new_.Take(new_end, new_found);
        // A marked line is shown as removed and added even when both texts read the same.
        if (!marked && old_text == new_text) {
            EndChange();
            WriteLines(Mark::Context, old_text, old_found);
        } else {
            WriteLines(Mark::Removed, old_text, old_found);
            WriteLines(Mark::Added, new_text, new_found);
        }
    }
}

// Drops the marks up to the end of the range, counting those inside it. An empty range still looks
// at line `first`, so a group with no old lines left can be marked.
bool HunkPrinter::MarkedIn(std::uint64_t first, std::uint64_t lines) {
    bool marked = false;
    while (!marked_.empty() && marked_.front() < first + std::max<std::uint64_t>(lines, 1)) {
        marked = marked || marked_.front() >= first;
        marked_.pop_front();
    }
    return marked;
}

// A run of changed lines is written as all its removed lines, then all its added ones
// (past the limit, the added lines so far go first).
void HunkPrinter::EndChange() {
    out_ += added_;
    added_.clear();
    if (out_.size() >= kHandOn) {
        Flush();
    }
}

void HunkPrinter::Flush() {
    if (!out_.empty()) {
        sink_(out_);
        out_.clear();
    }
}

// `count`: the lines `lines` holds, as EndOfLines found them; one line (the rule outside
// groups) is not looked through for its line break again.
void HunkPrinter::WriteLines(Mark mark, std::string_view lines, std::uint64_t count) {
    std::string& to = mark == Mark::Added ? added_ : out_;
    if (count == 1) {
        WriteLine(mark, lines, to);
    } else {
        ForEachLine(lines, [&](std::string_view line) { WriteLine(mark, line, to); });
    }
    // Added lines are tested first, as EndChange puts them behind the removed ones already in the
    // output before flushing.
    if (added_.size() >= kHandOn) {
        EndChange();
    } else if (out_.size() >= kHandOn) {
        Flush();
    }
}

// Needs a non-empty line, as it looks at the last byte. The line break comes off first so that it
// is not passed to ShownLine and the color reset lands before it.
void HunkPrinter::WriteLine(Mark mark, std::string_view line, std::string& to) const {
    const bool colored = style_.color && mark != Mark::Context;
    const bool ended = line.back() == '\n';
    if (ended) {
        line.remove_suffix(1);
    }
    if (colored) {
        to += mark == Mark::Removed ? "\x1b[31m" : "\x1b[32m";
    }
    to += static_cast<char>(mark);
    if (style_.escape_controls) {
        to += ShownLine(line);
    } else {
        to += line;
    }
    if (colored) {
        to += kReset;
    }
    to += '\n';
    if (!ended) {
        to += kNoNewline;
    }
}

}  // namespace quorvex
