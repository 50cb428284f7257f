/*
 * Compares two growing texts line by line and writes the hunks of their diff, headers included.
 * Advance takes matching lines or groups from both sides and passes them to Same or Changed, which
 * decide where hunks open and close. A hunk's body is gathered in hunk_ because its header, which
 * goes out first, needs line counts known only at the close. Context lines are copied into
 * leading_ and trailing_, since the side buffers move on, and their strings are reused through
 * spare_. Finish has to come last, to write the hunk still open.
 */
#include "diff/line_diff.h"

#include <algorithm>
#include <cstdio>

namespace quorvex {
namespace {

constexpr std::size_t kContext = 3;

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
    // An empty range names the line before it: `first` 0 with no lines gives "0,0", while `first`
    // 0 with two lines gives "1,2".
    return std::to_string(lines > 0 ? first + 1 : first) + "," + std::to_string(lines);
}

}  // namespace

std::size_t LineDiff::Side::EndOfLines(std::uint64_t count, bool at_end,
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
        // An unended last line is found only if it has bytes. A text that is used up returns
        // length 0 with 0 found, which lets Advance see the end.
        found += end < view.size() ? 1 : 0;
        return view.size();
    }
    return end;
}

std::string_view LineDiff::Side::Take(std::size_t size, std::uint64_t lines) {
    const std::string_view taken = text.View().substr(0, size);
    text.Consume(size);
    line += lines;
    return taken;
}

LineDiff::LineDiff(DiffStyle style, std::function<void()> before_first_hunk, DiffSink sink)
    : style_(style), before_first_hunk_(std::move(before_first_hunk)), sink_(std::move(sink)) {}

void LineDiff::Join(const LineGroup& group) {
    // The old line numbers alone decide this. The later of the two ends is kept on both sides, so
    // a group lying inside the one before doesn't shorten it.
    if (!groups_.empty() && group.old_first <= groups_.back().old_last) {
        // Begins on the last line of the one before: the two are one group.
        LineGroup& joined = groups_.back();
        joined.old_last = std::max(joined.old_last, group.old_last);
        joined.new_last = std::max(joined.new_last, group.new_last);
        return;
    }
    groups_.push_back(group);
}

void LineDiff::Finish() {
    Advance(true);
    if (in_hunk_) {
        // Up to six same lines may be waiting in case another change came. None did, so only the
        // three nearest the last change are kept.
        while (trailing_.size() > kContext) {
            trailing_.pop_back();
        }
        for (const std::string& line : trailing_) {
            WriteLine(Mark::Context, line);
        }
        CloseHunk();
    }
}

void LineDiff::Advance(bool at_end) {
    for (;;) {
        std::uint64_t old_lines = 1;
        std::uint64_t new_lines = 1;
        const bool grouped = !groups_.empty() && groups_.front().old_first <= old_.line;
        if (grouped) {
            const LineGroup& group = groups_.front();
            // Counts from the current line to the group's last one. Capping at old_last + 1 gives
            // 0 instead of a huge unsigned number when the side is already past the group.
            old_lines = group.old_last + 1 - std::min(group.old_last + 1, old_.line);
            new_lines = group.new_last + 1 - std::min(group.new_last + 1, new_.line);
        }
        std::uint64_t old_found = 0;
        std::uint64_t new_found = 0;
        const std::size_t old_end = old_.EndOfLines(old_lines, at_end, old_found);
        const std::size_t new_end = new_.EndOfLines(new_lines, at_end, new_found);
        if (old_end == std::string_view::npos || new_end == std::string_view::npos) {
            break;
        }
        if (grouped) {
            // Popped only once both sides have arrived whole; popped earlier, the group would be
            // lost to the next call and its lines paired one by one.
            groups_.pop_front();
        } else if (old_end == 0 && new_end == 0) {
            break;  // both texts have ended
        }
        // Read before Take advances the line numbers, as Changed needs where these lines begin.
        const std::uint64_t old_first = old_.line;
        const std::uint64_t new_first = new_.line;
        const std::string_view old_text = old_.Take(old_end, old_found);
        const std::string_view new_text = new_.Take(new_end, new_found);
        if (old_text == new_text) {
            Same(old_text);
        } else {
            Changed(old_text, new_text, old_first, new_first);
        }
    }
}

void LineDiff::Same(std::string_view lines) {
    // The added lines held back belong before this context, so they are moved into the hunk first.
    EndChange();
    ForEachLine(lines, [this](std::string_view line) {
        if (!in_hunk_) {
            Remember(leading_, line);
            if (leading_.size() > kContext) {
                // The string goes to spare_ so that Remember can reuse its storage for a later
                // line.
                spare_.push_back(std::move(leading_.front()));
                leading_.pop_front();
            }
            return;
        }
        Remember(trailing_, line);
        // With seven same lines after a change, the first three close the hunk, the fourth is
        // dropped and the last three lead the next one. With six or fewer, a following change
        // stays in the same hunk.
        if (trailing_.size() <= 2 * kContext) {
            return;
        }
        // Too far from the last change for one hunk: this one ends with its context, and
        // the last lines wait as the context of the next.
        for (std::size_t i = 0; i < kContext; ++i) {
            WriteLine(Mark::Context, trailing_.front());
            spare_.push_back(std::move(trailing_.front()));
            trailing_.pop_front();
        }
        CloseHunk();
        while (trailing_.size() > kContext) {
            spare_.push_back(std::move(trailing_.front()));
            trailing_.pop_front();
        }
        // leading_ is empty while a hunk is open, so the swap also leaves trailing_ empty.
        leading_.swap(trailing_);
    });
}

void LineDiff::Changed(std::string_view old_lines, std::string_view new_lines,
                       std::uint64_t old_first, std::uint64_t new_first) {
    if (!in_hunk_) {
        in_hunk_ = true;
        hunk_old_first_ = old_first - leading_.size();
        hunk_new_first_ = new_first - leading_.size();
        // The leading lines now pass through the loop below, which also writes the same lines
        // between two changes of one hunk.
        trailing_.swap(leading_);
    }
    for (std::string& line : trailing_) {
        WriteLine(Mark::Context, line);
        spare_.push_back(std::move(line));
    }
    // The strings were moved to spare_, but their emptied entries are still in the deque.
    trailing_.clear();
    ForEachLine(old_lines, [this](std::string_view line) { WriteLine(Mark::Removed, line); });
    ForEachLine(new_lines, [this](std::string_view line) { WriteLine(Mark::Added, line); });
}

// A run of changed lines is written as all its removed lines, then all its added ones.
void LineDiff::EndChange() {
    if (!added_.empty()) {
        added_.ForEachPiece([this](std::string_view bytes) { hunk_.Append(bytes); });
        added_.Clear();
    }
}

void LineDiff::CloseHunk() {
    // A hunk can end right on a change, with its added lines still outside hunk_.
    EndChange();
    // The callback runs once, ahead of the first header, and not at all when the texts have no
    // differences.
    if (!any_hunk_) {
        any_hunk_ = true;
        if (before_first_hunk_) {
            before_first_hunk_();
        }
    }
    std::string header = "@@ -" + Range(hunk_old_first_, hunk_old_lines_) + " +" +
                         Range(hunk_new_first_, hunk_new_lines_) + " @@";
    if (style_.color) {
        header = "\x1b[36m" + header + std::string(kReset);
    }
    header += '\n';
    sink_.write(header);
    hunk_.ForEachPiece(sink_.write, sink_.copy_file);
    hunk_.Clear();
    in_hunk_ = false;
    hunk_old_lines_ = 0;
    hunk_new_lines_ = 0;
}

void LineDiff::WriteLine(Mark mark, std::string_view line) {
    // Context counts on both sides. One line replaced by two, with three lines of context around
    // it, gives 7 old lines and 8 new ones.
    hunk_old_lines_ += mark != Mark::Added ? 1 : 0;
    hunk_new_lines_ += mark != Mark::Removed ? 1 : 0;
    const bool ended = !line.empty() && line.back() == '\n';
    if (ended) {
        line.remove_suffix(1);
    }
    // Added lines wait in their own buffer, so that removed lines of later pairs in the same run
    // still come before them.
    SpillBuffer& to = mark == Mark::Added ? added_ : hunk_;
    const bool colored = style_.color && mark != Mark::Context;
    if (colored) {
        to.Append(mark == Mark::Removed ? "\x1b[31m" : "\x1b[32m");
    }
    const char prefix = static_cast<char>(mark);
    to.Append(std::string_view(&prefix, 1));
    to.Append(line);
    if (colored) {
        to.Append(kReset);
    }
    to.Append("\n");
    if (!ended) {
        to.Append(kNoNewline);
    }
}

void LineDiff::Remember(std::deque<std::string>& lines, std::string_view line) {
    if (spare_.empty()) {
        lines.emplace_back(line);
        return;
    }
    lines.push_back(std::move(spare_.back()));
    spare_.pop_back();
    // assign replaces the old line left in the reused string and can keep its capacity, which
    // saves an allocation for lines of similar length.
    lines.back().assign(line);
}

}  // namespace quorvex
