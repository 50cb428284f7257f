#pragma once

#include <QDialog>
#include <string>
#include <vector>

#include "text/code_page.h"

class ImportFolderModel;
class QCheckBox;
class QComboBox;
class QItemSelection;
class QLabel;
class QLineEdit;
class QModelIndex;
class QPushButton;
class QTableView;
class QToolButton;

// Chooses files to import from one folder at a time. Entries are listed by their bytes, so
// names that are not UTF-8 are shown (decoded as the window shows paths) and returned as
// they are. The folder is read when it is shown and not watched afterwards.
//
// The file name field follows the selection; names may also be typed there, several in
// double quotes ("a.txt" "b.txt"). A typed name is returned whether or not it exists (a
// typed absolute path as it is), and a typed folder is entered. Typed wildcards ("*.srt",
// "*.txt;*.srt") filter the files listed instead (see ImportNameFilter).
//
// Selected files and folders are returned together, folders ending in "/" for the caller
// to walk (see FilesAt); a lone selected folder is entered instead. Going up selects the
// folder left.
class ImportDialog : public QDialog {
  public:
    // `start`: the folder shown first; the current folder when it is empty or cannot be
    // listed.
    ImportDialog(QWidget* owner, const quorvex::CodePage& ansi, const std::string& start);
    ~ImportDialog() override;

    // The folder shown, as a full path without a trailing "/".
    const std::string& Folder() const;
    // Shows `folder`. When it cannot be listed the dialog stays where it was, says why, and
    // false is returned.
    bool GoTo(const std::string& folder);
    void GoUp();
    // The full paths chosen, in the order the list shows them, those of folders ending in
    // "/"; set when the dialog accepts.
    const std::vector<std::string>& ChosenFiles() const { return chosen_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void BuildControls();
    void LayOut();
    void Connect();
    void SizeToColumns();

    void Open();
    void OpenSelection();
    void OpenTyped();
    void OpenRow(const QModelIndex& index);
    void Choose(std::vector<std::string> files);
    void GoToTypedFolder();
    void SelectRow(int row);
    void ShowSelectionNames();
    // The selected rows in the order the list shows them.
    std::vector<int> SelectedRows() const;

    const quorvex::CodePage& ansi_;
    ImportFolderModel* model_ = nullptr;
    QLabel* look_in_label_ = nullptr;
    QLineEdit* look_in_ = nullptr;
    QToolButton* up_ = nullptr;
    QTableView* entries_ = nullptr;
    QLabel* listing_error_ = nullptr;
    QCheckBox* hidden_ = nullptr;
    QLabel* name_label_ = nullptr;
    QLineEdit* name_ = nullptr;
    QLabel* type_label_ = nullptr;
    QComboBox* type_ = nullptr;
    QPushButton* open_ = nullptr;
    QPushButton* cancel_ = nullptr;
    // The name field shows the selection rather than what was typed.
    bool name_follows_selection_ = true;
    std::vector<std::string> chosen_;
};
