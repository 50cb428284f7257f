#pragma once

#include <optional>
#include <string>
#include <vector>

class ImportDialog;
class QDialog;
class QMessageBox;

// Runs the window's modal dialogs. The window builds each box or dialog completely and hands
// it over here, so tests can answer in place of a user.
class DialogRunner {
  public:
    virtual ~DialogRunner() = default;
    // Returns the button that closed the box.
    virtual int Exec(QMessageBox& box);
    // The full paths of the chosen files, as bytes, or nothing when the user cancelled.
    virtual std::optional<std::vector<std::string>> ChooseFiles(ImportDialog& dialog);
    // Shows a dialog that only shows something, until the user closes it.
    virtual void Show(QDialog& dialog);
};
