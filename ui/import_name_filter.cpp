/*
 * Turns the text typed in the dialog's name field into anchored regular expressions, and tests
 * shown names against them. The text is cut into trimmed, non-empty pieces first; only if one
 * holds a wildcard does a filter come of it. An empty pattern list stands for every file, so that
 * state must not arise from text without patterns.
 */
#include "import_name_filter.h"

#include <algorithm>

#include "typed_names.h"

namespace {

bool HasWildcard(const QString& pattern) {
    return pattern.contains(u'*') || pattern.contains(u'?');
}

// Only "*" and "?" are wildcards: brackets stand for themselves, as they often do in the
// names of subtitle and text files ("[Group] Title.srt").
QRegularExpression PatternExpression(const QString& pattern) {
    QString expression;
    for (const QChar c : pattern) {
        if (c == u'*') {
            expression += QStringLiteral(".*");
        } else if (c == u'?') {
            expression += u'.';
        } else {
            expression += QRegularExpression::escape(QString(c));
        }
    }
    // Anchored, so the whole name has to match: "*.txt" becomes ".*" and an escaped ".txt", and
    // does not list "a.txt.bak".
    return QRegularExpression(
        QRegularExpression::anchoredPattern(expression),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
}

QStringList Patterns(const QString& text) {
    QStringList patterns;
    for (const QString& name : TypedNames(text)) {
        for (const QString& piece : name.split(u';', Qt::SkipEmptyParts)) {
            if (const QString pattern = piece.trimmed(); !pattern.isEmpty()) {
                patterns << pattern;
            }
        }
    }
    return patterns;
}

bool ListsEveryName(const QString& pattern) {
    return pattern == QStringLiteral("*") || pattern == QStringLiteral("*.*");
}

}  // namespace

std::optional<ImportNameFilter> ImportNameFilter::FromTyped(const QString& text) {
    const QStringList patterns = Patterns(text);
    // True for an empty list too, so blank text or only ";" gives no filter rather than one that
    // lists everything.
    if (std::none_of(patterns.begin(), patterns.end(), HasWildcard)) {
        return std::nullopt;
    }
    ImportNameFilter filter;
    if (std::any_of(patterns.begin(), patterns.end(), ListsEveryName)) {
        return filter;
    }
    // One wildcard is enough to make every piece a pattern: in "*.txt;a.srt" the second lists just
    // that name, in either case.
    for (const QString& pattern : patterns) {
        filter.patterns_.push_back(PatternExpression(pattern));
    }
    return filter;
}

bool ImportNameFilter::Lists(const QString& name) const {
    return ListsEverything() ||
           std::any_of(patterns_.begin(), patterns_.end(), [&](const QRegularExpression& pattern) {
               return pattern.match(name).hasMatch();
           });
}
