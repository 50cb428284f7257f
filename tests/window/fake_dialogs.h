#pragma once

#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <string>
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
        int result = 0;       // with while_shown: what closed it
    };

    int Exec(QMessageBox& box) override;
    std::optional<std::vector<std::string>> ChooseFiles(ImportDialog& dialog) override;
    void Show(QDialog& dialog) override;

    std::vector<Box> boxes;
    QMessageBox::StandardButton answer = QMessageBox::Ok;
    // Shows each box for a moment to take its width.
    bool measure_boxes = false;
    // Shows each box for real, as the window would, and calls this once it is on screen; a
    // box still open afterwards is closed with `answer`. The box is in `boxes` while shown;
    // what closed it is kept in `Box::result`.
    std::function<void(QMessageBox&)> while_shown;
    // What the file dialog returns, unless use_file_dialog is set.
    std::optional<std::vector<std::string>> files_to_choose;
    // Looks at the file dialog before it would be shown.
    std::function<void(ImportDialog&)> on_file_dialog;
    // Acts on the file dialog as a user would, while it is shown (without blocking); then
    // what the dialog itself returns is returned, nothing when it was not accepted.
    std::function<void(ImportDialog&)> use_file_dialog;
    int file_dialogs_shown = 0;
    // The text of each change preview shown.
    QStringList previews;
};
