/*
 * Runs each dialog modally with exec, blocking the caller until it closes.
 */
#include "dialog_runner.h"

#include <QDialog>
#include <QMessageBox>

#include "import_dialog.h"

int DialogRunner::Exec(QMessageBox& box) {
    return box.exec();
}

void DialogRunner::Show(QDialog& dialog) {
    dialog.exec();
}

std::optional<std::vector<std::string>> DialogRunner::ChooseFiles(ImportDialog& dialog) {
    if (dialog.exec() != QDialog::Accepted) {
        // No value means cancelled, and the dialog's files are not read.
        return std::nullopt;
    }
    return dialog.ChosenFiles();
}
