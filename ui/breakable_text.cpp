#include "breakable_text.h"

#include <QTextBoundaryFinder>
#include <algorithm>
#include <vector>

namespace {

// Runs of up to this many characters with no place to break are words, and stay whole.
constexpr std::ptrdiff_t kLongestWholeRun = 20;

// Flags over the positions 0 ... text.size(): where a boundary of `type` is.
std::vector<bool> Boundaries(QTextBoundaryFinder::BoundaryType type, const QString& text) {
    std::vector<bool> at(text.size() + 1, false);
    QTextBoundaryFinder finder(type, text);
    for (qsizetype position = finder.toNextBoundary(); position > 0;
         position = finder.toNextBoundary()) {
        at[position] = true;
    }
    return at;
}

// Appends text[from, to), a run with no place to break inside; one longer than a word gets
// a place to break after each of its characters (grapheme clusters, never split).
void AppendRun(const QString& text, qsizetype from, qsizetype to,
               const std::vector<bool>& character_starts, QString& shown) {
    const auto first = character_starts.begin() + from + 1;
    const auto last = character_starts.begin() + to + 1;
    if (std::count(first, last, true) <= kLongestWholeRun) {
        shown += QStringView(text).sliced(from, to - from);
        return;
    }
    for (qsizetype position = from + 1; position <= to; ++position) {
        shown += text[position - 1];
        if (character_starts[position] && position < to) {
            shown += kBreakOpportunity;
        }
    }
}

}  // namespace

QString WithBreakOpportunities(const QString& text) {
    const std::vector<bool> line_may_break = Boundaries(QTextBoundaryFinder::Line, text);
    const std::vector<bool> character_starts = Boundaries(QTextBoundaryFinder::Grapheme, text);
    QString shown;
    shown.reserve(text.size() * 2);
    qsizetype run = 0;
    for (qsizetype position = 1; position <= text.size(); ++position) {
        const bool after_slash = text[position - 1] == u'/' && character_starts[position];
        const bool at_end = position == text.size();
        if (!line_may_break[position] && !after_slash && !at_end) {
            continue;
        }
        AppendRun(text, run, position, character_starts, shown);
        if (!line_may_break[position] && !at_end) {
            shown += kBreakOpportunity;
        }
        run = position;
    }
    return shown;
}
