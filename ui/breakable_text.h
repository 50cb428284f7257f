#pragma once

#include <QString>

// The zero-width space: a place where a line may break, drawn as nothing.
inline constexpr QChar kBreakOpportunity{0x200B};

// `text` as a wrapping label shows it whole: a line may also break after each '/' (a long
// path breaks between its folders) and, inside a run of more than a few characters with no
// place to break (a file name of 300 letters), between any two of its characters. Only the
// shown text carries the breaks; removing every kBreakOpportunity gives `text` back when it
// had none of its own.
QString WithBreakOpportunities(const QString& text);
