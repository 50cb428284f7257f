#pragma once

#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

#include "dialog_runner.h"

// Answers the window's dialogs in place of a user and records what they showed.
class FakeDialogs : public DialogRunner {
  public:
    struct Box {
        QString title;
        QString text;
        QMessageBox::Icon icon;
        QMessageBox::StandardButtons buttons;
        QMessageBox::StandardButton default_button;
        QMessageBox::StandardButton escape_button;
        QStringList button_texts;
        int shown_width = 0;  // with measure_boxes
    };

    int Exec(QMessageBox& box) override;
    std::optional<QStringList> ChooseFiles(QFileDialog& dialog) override;

    std::vector<Box> boxes;
    QMessageBox::StandardButton answer = QMessageBox::Ok;
    // Shows each box for a moment to take its width.
    bool measure_boxes = false;
    std::optional<QStringList> files_to_choose;
    // Looks at the file dialog while it is open.
    std::function<void(QFileDialog&)> on_file_dialog;
    int file_dialogs_shown = 0;
};
