#include "dialog_runner.h"

#include <QMessageBox>

#include "import_dialog.h"

int DialogRunner::Exec(QMessageBox& box) {
    return box.exec();
}

std::optional<std::vector<std::string>> DialogRunner::ChooseFiles(ImportDialog& dialog) {
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    return dialog.ChosenFiles();
}
