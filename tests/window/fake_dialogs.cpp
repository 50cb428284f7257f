#include "fake_dialogs.h"

#include <QAbstractButton>
#include <QLayout>
#include <QPushButton>

int FakeDialogs::Exec(QMessageBox& box) {
    Box shown{
        box.windowTitle(),     box.text(), box.icon(), box.standardButtons(), QMessageBox::NoButton,
        QMessageBox::NoButton, {}};
    if (box.defaultButton() != nullptr) {
        shown.default_button = box.standardButton(box.defaultButton());
    }
    if (box.escapeButton() != nullptr) {
        shown.escape_button = box.standardButton(box.escapeButton());
    }
    for (QAbstractButton* button : box.buttons()) {
        shown.button_texts << button->text();
    }
    if (measure_boxes) {
        box.show();
        shown.shown_width = box.width();
        box.hide();
    }
    boxes.push_back(shown);
    return answer;
}

std::optional<QStringList> FakeDialogs::ChooseFiles(QFileDialog& dialog) {
    ++file_dialogs_shown;
    if (on_file_dialog) {
        on_file_dialog(dialog);
    }
    return files_to_choose;
}
