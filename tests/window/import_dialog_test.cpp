#include "import_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <filesystem>

#include "test_files.h"
#include "window_fixture.h"

namespace {

using quorvex::testing::TempDir;
using quorvex::testing::WriteFileBytes;

// 中.txt, named in GBK as Windows archives name it: no UTF-8.
const std::string kGbkName = "\xD6\xD0.txt";

// The import dialog used as a user would: keys, clicks and double-clicks on its controls.
class ImportDialogUse : public Window {
  protected:
    // A folder with two subfolders, a hidden file and files whose names sort differently by
    // bytes and by letters.
    ImportDialogUse() {
        std::filesystem::create_directory(folder_.path() / "sub");
        std::filesystem::create_directory(folder_.path() / "Another");
        for (const std::string name : {"b.txt", "B.txt", "a.txt", kGbkName.c_str(), ".hidden"}) {
            WriteFileBytes(In(name), "x");
        }
        WriteFileBytes(In("sub/inner.txt"), "x");
    }

    std::string In(const std::string& name) const { return folder_.File(name); }

    // A dialog shown on the fixture's folder, as "导入" would show it.
    std::unique_ptr<ImportDialog> Show() {
        auto dialog = std::make_unique<ImportDialog>(nullptr, gbk_, folder_.path().native());
        dialog->show();
        return dialog;
    }

    static QTableView* List(ImportDialog& dialog) {
        return dialog.findChild<QTableView*>(QStringLiteral("entryView"));
    }
    static QLineEdit* Edit(ImportDialog& dialog, const char* name) {
        return dialog.findChild<QLineEdit*>(QString::fromLatin1(name));
    }

    static QStringList ShownNames(ImportDialog& dialog) {
        QStringList names;
        const QAbstractItemModel* model = List(dialog)->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            names << model->index(row, 0).data().toString();
        }
        return names;
    }

    static QPoint RowCenter(ImportDialog& dialog, const QString& shown) {
        const int row = static_cast<int>(ShownNames(dialog).indexOf(shown));
        EXPECT_GE(row, 0) << shown.toStdString();
        return List(dialog)->visualRect(List(dialog)->model()->index(row, 0)).center();
    }
    static void ClickRow(ImportDialog& dialog, const QString& shown) {
        QTest::mouseClick(List(dialog)->viewport(), Qt::LeftButton, {}, RowCenter(dialog, shown));
    }
    // As a mouse sends a double click: a click, then a second press that comes as the double
    // click, and its release.
    static void DoubleClickRow(ImportDialog& dialog, const QString& shown) {
        QWidget* list = List(dialog)->viewport();
        const QPoint at = RowCenter(dialog, shown);
        QTest::mouseClick(list, Qt::LeftButton, {}, at);
        QTest::mouseDClick(list, Qt::LeftButton, {}, at);
        QTest::mouseRelease(list, Qt::LeftButton, {}, at);
    }

    static void Type(ImportDialog& dialog, const char* edit, const QString& text) {
        QLineEdit* line = Edit(dialog, edit);
        line->setFocus();
        line->selectAll();
        // Handed over as an input method hands over what was typed, Chinese too.
        QInputMethodEvent typed;
        typed.setCommitString(text);
        QApplication::sendEvent(line, &typed);
        QTest::keyClick(line, Qt::Key_Return);
    }

    TempDir folder_;
};

TEST_F(ImportDialogUse, ListsFoldersThenFilesInByteOrderWithoutHiddenOnes) {
    auto dialog = Show();
    EXPECT_EQ(dialog->Folder(), folder_.path().native());
    EXPECT_EQ(ShownNames(*dialog),
              (QStringList{"Another", "sub", "B.txt", "a.txt", "b.txt", "中.txt"}));
    EXPECT_EQ(Edit(*dialog, "lookInEdit")->text(), QString::fromStdString(folder_.path()));
}

// Folders are returned with the files, for "导入" to walk them as it walks dropped ones.
TEST_F(ImportDialogUse, SelectAllReturnsFoldersAndFilesInShownOrder) {
    auto dialog = Show();
    QTableView* list = List(*dialog);
    list->setFocus();
    QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(Edit(*dialog, "fileNameEdit")->text(),
              QStringLiteral("\"Another\" \"sub\" \"B.txt\" \"a.txt\" \"b.txt\" \"中.txt\""));
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(dialog->ChosenFiles(),
              (std::vector<std::string>{In("Another"), In("sub"), In("B.txt"), In("a.txt"),
                                        In("b.txt"), In(kGbkName)}));
}

struct TypedCase {
    const char* typed;                // UTF-8
    std::vector<std::string> chosen;  // below the folder unless absolute
};

TEST_F(ImportDialogUse, TypedNamesAreReturnedWhetherOrNotTheyExist) {
    const TypedCase cases[] = {
        {"missing.txt", {"missing.txt"}},
        {"  a.txt ", {"a.txt"}},
        {"\"a.txt\" \"missing.txt\"", {"a.txt", "missing.txt"}},
        {"/elsewhere/x.txt", {"/elsewhere/x.txt"}},
        {"sub/inner.txt", {"sub/inner.txt"}},
        // A listed name typed as the text it shows is returned by its own bytes.
        {"中.txt", {kGbkName}},
    };
    for (const TypedCase& c : cases) {
        SCOPED_TRACE(c.typed);
        auto dialog = Show();
        ClickRow(*dialog, QStringLiteral("b.txt"));  // typing replaces a selection
        Type(*dialog, "fileNameEdit", QString::fromUtf8(c.typed));
        ASSERT_EQ(dialog->result(), QDialog::Accepted);
        std::vector<std::string> expected;
        for (const std::string& name : c.chosen) {
            expected.push_back(name.starts_with('/') ? name : In(name));
        }
        EXPECT_EQ(dialog->ChosenFiles(), expected);
    }
}

TEST_F(ImportDialogUse, FoldersAreEnteredAndLeftWithoutClosingTheDialog) {
    auto dialog = Show();
    const std::string top = folder_.path().native();
    const QStringList inner{"inner.txt"};
    auto expect_in = [&](const std::string& folder, const char* how) {
        SCOPED_TRACE(how);
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(dialog->Folder(), folder);
        EXPECT_EQ(Edit(*dialog, "lookInEdit")->text(), QString::fromStdString(folder));
        EXPECT_EQ(ShownNames(*dialog).contains("inner.txt"), folder != top);
    };

    DoubleClickRow(*dialog, QStringLiteral("sub"));
    expect_in(In("sub"), "double-click");
    QTest::mouseClick(dialog->findChild<QToolButton*>(QStringLiteral("upButton")), Qt::LeftButton);
    expect_in(top, "up button");

    ClickRow(*dialog, QStringLiteral("sub"));
    EXPECT_EQ(Edit(*dialog, "fileNameEdit")->text(), QStringLiteral("sub"));
    QTest::keyClick(List(*dialog), Qt::Key_Return);
    expect_in(In("sub"), "Enter on the folder");
    QTest::keyClick(List(*dialog), Qt::Key_Backspace);
    expect_in(top, "Backspace");

    Type(*dialog, "fileNameEdit", QStringLiteral("sub"));
    expect_in(In("sub"), "name typed");
    Type(*dialog, "lookInEdit", QString::fromStdString(top + "/sub/.."));
    expect_in(top, "look-in path typed");
    EXPECT_EQ(dialog->result(), QDialog::Rejected) << "nothing was chosen";
}

TEST_F(ImportDialogUse, AFolderThatCannotBeListedLeavesTheListAsItWas) {
    auto dialog = Show();
    const QStringList before = ShownNames(*dialog);
    auto* error = dialog->findChild<QLabel*>(QStringLiteral("listingError"));
    EXPECT_FALSE(error->isVisible());

    Type(*dialog, "lookInEdit", QString::fromStdString(In("gone")));
    EXPECT_EQ(dialog->Folder(), folder_.path().native());
    EXPECT_EQ(ShownNames(*dialog), before);
    EXPECT_EQ(Edit(*dialog, "lookInEdit")->text(), QString::fromStdString(folder_.path()));
    EXPECT_TRUE(error->isVisible());
    EXPECT_TRUE(error->text().contains(QString::fromStdString(In("gone"))))
        << error->text().toStdString();

    DoubleClickRow(*dialog, QStringLiteral("sub"));
    EXPECT_FALSE(error->isVisible()) << "a folder listed clears the message";
}

// Through "导入" of the window, with the dialog used as a user would.
class Import : public ImportDialogUse {};

TEST_F(Import, AGbkNamedFileIsListedAndAddedByItsOwnBytes) {
    auto form = Open({"/first"});
    dialogs_.use_file_dialog = [&](ImportDialog& dialog) {
        dialog.GoTo(folder_.path().native());
        ClickRow(dialog, QStringLiteral("中.txt"));
        EXPECT_EQ(Edit(dialog, "fileNameEdit")->text(), QStringLiteral("中.txt"));
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("openButton")),
                          Qt::LeftButton);
    };
    Click(*form, "Button6");
    ASSERT_EQ(form->Files().Count(), 2);
    EXPECT_EQ(form->Files().Path(1), In(kGbkName));
    const QString shown = Find<QTableWidget>(*form, "m_list")->item(1, 0)->text();
    EXPECT_EQ(shown, QString::fromStdString(folder_.path()) + QStringLiteral("/中.txt"));
}

TEST_F(Import, StartsInTheCurrentFolderThenWhereFilesWereLastChosen) {
    auto form = Open();
    std::vector<std::string> started_in;
    dialogs_.use_file_dialog = [&](ImportDialog& dialog) {
        started_in.push_back(dialog.Folder());
        dialog.GoTo(folder_.path().native());
        DoubleClickRow(dialog, QStringLiteral("a.txt"));
    };
    Click(*form, "Button6");
    dialogs_.use_file_dialog = [&](ImportDialog& dialog) {
        started_in.push_back(dialog.Folder());
        dialog.GoTo("/");  // and cancelled: the folder is not taken
    };
    Click(*form, "Button6");
    Click(*form, "Button6");
    EXPECT_EQ(started_in,
              (std::vector<std::string>{std::filesystem::current_path().native(),
                                        folder_.path().native(), folder_.path().native()}));
    ASSERT_EQ(form->Files().Count(), 1);
    EXPECT_EQ(form->Files().Path(0), In("a.txt"));
}

}  // namespace
