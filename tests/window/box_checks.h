#pragma once

#include <QString>

class QMessageBox;

// Checks, while `box` is shown, that the whole of its text is laid out inside it, the box
// inside the screen, and that Ctrl+C on it copies `real_text`.
void ExpectWholeTextShown(QMessageBox& box, const QString& real_text);
