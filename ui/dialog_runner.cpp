#include "dialog_runner.h"

#include <QFileDialog>
#include <QMessageBox>

int DialogRunner::Exec(QMessageBox& box) {
    return box.exec();
}

std::optional<QStringList> DialogRunner::ChooseFiles(QFileDialog& dialog) {
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    return dialog.selectedFiles();
}
