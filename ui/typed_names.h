#pragma once

#include <QString>
#include <QStringList>

// The text of the import dialog's file name field. One name is written as it is; several
// are each put in double quotes, separated by spaces: "a.txt" "b.txt".

// The names in the field's text: the quoted ones when there is a quote, otherwise the whole
// text without the spaces around it. Empty names are left out.
QStringList TypedNames(const QString& text);

// The field's text for `names`.
QString NamesText(const QStringList& names);
