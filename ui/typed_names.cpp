/*
 * Converts between a list of names and one line of text, with double quotes as plain delimiters
 * that have no escaped form.
 */
#include "typed_names.h"

namespace {

constexpr QChar kQuote = u'"';

QStringList QuotedNames(const QString& text) {
    QStringList names;
    qsizetype open = text.indexOf(kQuote);
    while (open >= 0) {
        const qsizetype close = text.indexOf(kQuote, open + 1);
        // A last quote left open runs to the end of the text, as while it is being typed.
        const QString name = text.mid(open + 1, close < 0 ? -1 : close - open - 1);
        if (!name.isEmpty()) {
            names << name;
        }
        // Resuming past the closing quote drops whatever lies between quoted names: "a" x "b"
        // gives a and b. An unclosed quote ends the loop.
        open = close < 0 ? -1 : text.indexOf(kQuote, close + 1);
    }
    return names;
}

}  // namespace

QStringList TypedNames(const QString& text) {
    if (text.contains(kQuote)) {
        return QuotedNames(text);
    }
    const QString name = text.trimmed();
    return name.isEmpty() ? QStringList() : QStringList{name};
}

QString NamesText(const QStringList& names) {
    // A lone name can stay bare even with spaces inside, because TypedNames does not split text
    // without quotes.
    if (names.size() == 1) {
        return names.front();
    }
    QString text;
    for (const QString& name : names) {
        if (!text.isEmpty()) {
            text += u' ';
        }
        text += kQuote + name + kQuote;
    }
    return text;
}
