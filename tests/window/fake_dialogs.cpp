/*
 * Answers dialogs from fields a test sets beforehand and records what they held. A message box
 * normally returns `answer` without running; with while_shown it runs its own event loop, in which
 * a timer drives and closes it. A file dialog is opened without blocking, so that the test's
 * callback can act on it.
 */
#include "fake_dialogs.h"

#include <QAbstractButton>
#include <QLayout>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "change_preview.h"
#include "import_dialog.h"

int FakeDialogs::Exec(QMessageBox& box) {
    Box shown{
        box.windowTitle(),     box.text(), box.icon(), box.standardButtons(), QMessageBox::NoButton,
        QMessageBox::NoButton, {}};
    // Stays NoButton for a button that is not a standard one, too.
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
    if (while_shown) {
        // exec() blocks, so the timer must be queued first; it fires inside exec()'s loop. A box
        // the callback has closed keeps its own result.
        QTimer::singleShot(0, &box, [this, &box] {
            if (QTest::qWaitForWindowExposed(&box)) {
                while_shown(box);
            }
            if (box.isVisible()) {
                box.done(answer);
            }
        });
        boxes.push_back(shown);
        // An index, since a box opened meanwhile through Exec can grow `boxes` and move its
        // elements.
        const std::size_t index = boxes.size() - 1;
        const int result = box.exec();
        boxes[index].result = result;
        return result;
    }
    boxes.push_back(shown);
    return answer;
}

void FakeDialogs::Show(QDialog& dialog) {
    if (auto* preview = dynamic_cast<ChangePreview*>(&dialog)) {
        previews << preview->Text();
    }
}

std::optional<std::vector<std::string>> FakeDialogs::ChooseFiles(ImportDialog& dialog) {
    ++file_dialogs_shown;
    if (on_file_dialog) {
        on_file_dialog(dialog);
    }
    if (!use_file_dialog) {
        return files_to_choose;
    }
    dialog.open();
    use_file_dialog(dialog);
    // A dialog left open counts as cancelled, so nothing is returned.
    if (dialog.isVisible()) {
        dialog.reject();
    }
    if (dialog.result() != QDialog::Accepted) {
        return std::nullopt;
    }
    return dialog.ChosenFiles();
}
