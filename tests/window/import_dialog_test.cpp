#include "import_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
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
        // The c_str() gives every element of the list the same type, const char*, which a braced
        // list in a range-for needs.
        for (const std::string name : {"b.txt", "B.txt", "a.txt", kGbkName.c_str(), ".hidden"}) {
            WriteFileBytes(In(name), "x");
        }
        // Written after "sub" exists. This file is only in the subfolder, so seeing its name tells
        // which folder is listed.
        WriteFileBytes(In("sub/inner.txt"), "x");
    }

    std::string In(const std::string& name) const { return folder_.File(name); }

    // A dialog shown on the fixture's folder, as "导入" would show it.
    std::unique_ptr<ImportDialog> Show() {
        // Without a parent the returned pointer is the dialog's only owner. show() does not block,
        // so the test goes on with a visible dialog.
        auto dialog = std::make_unique<ImportDialog>(nullptr, gbk_, folder_.path().native());
        dialog->show();
        return dialog;
    }

    // Looks the view up by object name; a renamed control gives null here and the callers use the
    // result unchecked.
    static QTableView* List(ImportDialog& dialog) {
        return dialog.findChild<QTableView*>(QStringLiteral("entryView"));
    }
    static QLineEdit* Edit(ImportDialog& dialog, const char* name) {
        return dialog.findChild<QLineEdit*>(QString::fromLatin1(name));
    }

    // Reads the first column from top to bottom, so comparing the result checks the order as well
    // as the names.
    static QStringList ShownNames(ImportDialog& dialog) {
        QStringList names;
        const QAbstractItemModel* model = List(dialog)->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            names << model->index(row, 0).data().toString();
        }
        return names;
    }

    // Gives the point in viewport coordinates, so events have to be sent to the viewport and not
    // to the view itself. A name that is not listed gives row -1, which is reported as a failure
    // here.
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
        // Worked out once, before the first click, because a double click on a folder replaces the
        // rows and the name may then no longer be found.
        const QPoint at = RowCenter(dialog, shown);
        QTest::mouseClick(list, Qt::LeftButton, {}, at);
        QTest::mouseDClick(list, Qt::LeftButton, {}, at);
        QTest::mouseRelease(list, Qt::LeftButton, {}, at);
    }

    // Clicks rows as a user picks several: each click with Ctrl held.
    static void PickRows(ImportDialog& dialog, const QStringList& shown) {
        for (const QString& name : shown) {
            QTest::mouseClick(List(dialog)->viewport(), Qt::LeftButton, Qt::ControlModifier,
                              RowCenter(dialog, name));
        }
    }

    static QStringList SelectedNames(ImportDialog& dialog) {
        QStringList names;
        for (const QModelIndex& row : List(dialog)->selectionModel()->selectedRows()) {
            names << row.data().toString();
        }
        return names;
    }

    // Clicks the header of a column until the list is sorted by it in `order`.
    static void SortBy(ImportDialog& dialog, int column, Qt::SortOrder order) {
        QHeaderView* header = List(dialog)->horizontalHeader();
        const QPoint at(header->sectionViewportPosition(column) + 4, header->height() / 2);
        for (int clicks = 0; clicks < 2; ++clicks) {
            if (header->sortIndicatorSection() == column && header->sortIndicatorOrder() == order) {
                return;
            }
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
        }
        ASSERT_EQ(header->sortIndicatorSection(), column);
        ASSERT_EQ(header->sortIndicatorOrder(), order);
    }

    static void Type(ImportDialog& dialog, const char* edit, const QString& text) {
        QLineEdit* line = Edit(dialog, edit);
        line->setFocus();
        // With everything selected, the committed text replaces what the box held instead of being
        // added to it.
        line->selectAll();
        // Handed over as an input method hands over what was typed, Chinese too.
        QInputMethodEvent typed;
        typed.setCommitString(text);
        QApplication::sendEvent(line, &typed);
        QTest::keyClick(line, Qt::Key_Return);
    }

    TempDir folder_;
};

// Folders and files are sorted separately. Among the files "B" is 0x42, "a" 0x61, "b" 0x62 and the
// GBK name starts with 0xD6, so "B.txt" comes before "a.txt", which an alphabetical sort would
// turn round.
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
              (std::vector<std::string>{In("Another/"), In("sub/"), In("B.txt"), In("a.txt"),
                                        In("b.txt"), In(kGbkName)}));
}

struct TypedCase {
    const char* typed;                // UTF-8
    std::vector<std::string> chosen;  // below the folder unless absolute
};

// Accepting does not depend on the file being there: "missing.txt" comes back like "a.txt". Outer
// spaces are dropped, and quotes separate several names.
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
        // Each case gets a new dialog, because accepting closes it and leaves its result set.
        auto dialog = Show();
        ClickRow(*dialog, QStringLiteral("b.txt"));  // typing replaces a selection
        Type(*dialog, "fileNameEdit", QString::fromUtf8(c.typed));
        ASSERT_EQ(dialog->result(), QDialog::Accepted);
        std::vector<std::string> expected;
        for (const std::string& name : c.chosen) {
            // An absolute path is expected unchanged, while "sub/inner.txt" is expected below the
            // fixture's folder.
            expected.push_back(name.starts_with('/') ? name : In(name));
        }
        EXPECT_EQ(dialog->ChosenFiles(), expected);
    }
}

// One dialog goes in and out of "sub" by each route in turn. The steps depend on their order,
// since each starts in the folder where the one before ended.
TEST_F(ImportDialogUse, FoldersAreEnteredAndLeftWithoutClosingTheDialog) {
    auto dialog = Show();
    const std::string top = folder_.path().native();
    const QStringList inner{"inner.txt"};
    // Checks that the folder, the path box and the rows agree after a move. As "inner.txt" exists
    // only in "sub", it must be listed exactly when the folder is not the top one.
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
    // Selecting a single folder puts its bare name in the box, and Enter then opens it instead of
    // accepting the dialog.
    EXPECT_EQ(Edit(*dialog, "fileNameEdit")->text(), QStringLiteral("sub"));
    QTest::keyClick(List(*dialog), Qt::Key_Return);
    expect_in(In("sub"), "Enter on the folder");
    QTest::keyClick(List(*dialog), Qt::Key_Backspace);
    expect_in(top, "Backspace");

    Type(*dialog, "fileNameEdit", QStringLiteral("sub"));
    expect_in(In("sub"), "name typed");
    // The typed path ends in "/sub/..", but both the folder and the box must show the plain top
    // path afterwards.
    Type(*dialog, "lookInEdit", QString::fromStdString(top + "/sub/.."));
    expect_in(top, "look-in path typed");
    // A dialog's result is Rejected until it is accepted, so this proves that none of the steps
    // accepted it.
    EXPECT_EQ(dialog->result(), QDialog::Rejected) << "nothing was chosen";
}

TEST_F(ImportDialogUse, AFolderThatCannotBeListedLeavesTheListAsItWas) {
    auto dialog = Show();
    const QStringList before = ShownNames(*dialog);
    auto* error = dialog->findChild<QLabel*>(QStringLiteral("listingError"));
    EXPECT_FALSE(error->isVisible());

    // The folder does not exist. The dialog has to fall back completely: old folder, old rows, and
    // the old path put back over the typed one, with the failed path named in the message.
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

struct FilterCase {
    const char* typed;  // UTF-8
    QStringList listed;
};

// A typed wildcard is no file name: it filters what is listed, as a platform dialog's does,
// and the dialog stays open with the text kept.
TEST_F(ImportDialogUse, TypedWildcardsFilterTheFilesListedAndChooseNothing) {
    for (const char* name : {"x.srt", "Y.SRT", "c.text", "[a].txt"}) {
        WriteFileBytes(In(name), "x");
    }
    const QStringList folders{"Another", "sub"};
    const FilterCase cases[] = {
        {"*.srt", folders + QStringList{"Y.SRT", "x.srt"}},
        {"*.txt;*.srt",
         folders + QStringList{"B.txt", "Y.SRT", "[a].txt", "a.txt", "b.txt", "x.srt", "中.txt"}},
        {" *.srt ; c.* ", folders + QStringList{"Y.SRT", "c.text", "x.srt"}},
        {"\"*.srt\" \"c.*\"", folders + QStringList{"Y.SRT", "c.text", "x.srt"}},
        // One character is one letter, also where a GBK name takes two bytes for it; brackets
        // stand for themselves.
        {"?.txt", folders + QStringList{"B.txt", "a.txt", "b.txt", "中.txt"}},
        {"*.t?t", folders + QStringList{"B.txt", "[a].txt", "a.txt", "b.txt", "中.txt"}},
        {"[a]*", folders + QStringList{"[a].txt"}},
        {"*.*", ShownNames(*Show())},
    };
    for (const FilterCase& c : cases) {
        SCOPED_TRACE(c.typed);
        auto dialog = Show();
        Type(*dialog, "fileNameEdit", QString::fromUtf8(c.typed));
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_NE(dialog->result(), QDialog::Accepted);
        EXPECT_TRUE(dialog->ChosenFiles().empty());
        EXPECT_EQ(ShownNames(*dialog), c.listed);
        EXPECT_EQ(Edit(*dialog, "fileNameEdit")->text(), QString::fromUtf8(c.typed));
    }
}

TEST_F(ImportDialogUse, AFilterHoldsInTheFoldersEnteredAndNamesStillChooseFiles) {
    WriteFileBytes(In("sub/inner.srt"), "x");
    auto dialog = Show();
    Type(*dialog, "fileNameEdit", QStringLiteral("*.srt"));
    DoubleClickRow(*dialog, QStringLiteral("sub"));
    EXPECT_EQ(ShownNames(*dialog), QStringList{"inner.srt"});
    // A name the filter does not list is chosen all the same.
    Type(*dialog, "fileNameEdit", QStringLiteral("inner.txt"));
    ASSERT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(dialog->ChosenFiles(), std::vector<std::string>{In("sub/inner.txt")});
}

// Hidden names are listed on request; the temporary names a conversion writes under never
// are (a killed run may leave one), while backups are listed like any file.
TEST_F(ImportDialogUse, HiddenNamesOnRequestTemporaryNamesNever) {
    std::filesystem::create_directory(In(".config"));
    std::filesystem::create_directory(In(".quorvex-dir123"));
    WriteFileBytes(In(".quorvex-Ab12Cd"), "x");
    WriteFileBytes(In("a.txt.bak"), "x");
    auto dialog = Show();
    auto* hidden = dialog->findChild<QCheckBox*>(QStringLiteral("showHiddenCheck"));
    const QStringList without{"Another", "sub", "B.txt", "a.txt", "a.txt.bak", "b.txt", "中.txt"};
    EXPECT_FALSE(hidden->isChecked());
    EXPECT_EQ(ShownNames(*dialog), without);

    QTest::mouseClick(hidden, Qt::LeftButton);
    EXPECT_EQ(ShownNames(*dialog), (QStringList{".config", "Another", "sub", ".hidden", "B.txt",
                                                "a.txt", "a.txt.bak", "b.txt", "中.txt"}));
    // A hidden name is chosen by its path like any other.
    DoubleClickRow(*dialog, QStringLiteral(".hidden"));
    ASSERT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(dialog->ChosenFiles(), std::vector<std::string>{In(".hidden")});

    dialog = Show();
    hidden = dialog->findChild<QCheckBox*>(QStringLiteral("showHiddenCheck"));
    QTest::mouseClick(hidden, Qt::LeftButton);
    QTest::mouseClick(hidden, Qt::LeftButton);
    EXPECT_EQ(ShownNames(*dialog), without);
}

struct SortCase {
    int column;
    Qt::SortOrder order;
    QStringList listed;
};

TEST_F(ImportDialogUse, ColumnsSortWithFoldersFirstAndTheSelectionKept) {
    // Sizes and ages that order the files each way differently from their names: a file's
    // age in days is its size.
    const std::pair<std::string, int> files[] = {
        {"B.txt", 3}, {"a.txt", 1}, {"b.txt", 4}, {kGbkName, 2}};
    const auto now = std::filesystem::file_time_type::clock::now();
    for (const auto& [name, size] : files) {
        WriteFileBytes(In(name), std::string(static_cast<std::size_t>(size), 'x'));
        std::filesystem::last_write_time(In(name), now - std::chrono::hours(24 * size));
    }
    std::filesystem::last_write_time(In("sub"), now - std::chrono::hours(48));
    std::filesystem::last_write_time(In("Another"), now - std::chrono::hours(24));
    const SortCase cases[] = {
        {0, Qt::DescendingOrder, {"sub", "Another", "中.txt", "b.txt", "a.txt", "B.txt"}},
        {1, Qt::AscendingOrder, {"Another", "sub", "a.txt", "中.txt", "B.txt", "b.txt"}},
        {1, Qt::DescendingOrder, {"Another", "sub", "b.txt", "B.txt", "中.txt", "a.txt"}},
        {2, Qt::AscendingOrder, {"sub", "Another", "b.txt", "B.txt", "中.txt", "a.txt"}},
        {2, Qt::DescendingOrder, {"Another", "sub", "a.txt", "中.txt", "B.txt", "b.txt"}},
        {0, Qt::AscendingOrder, {"Another", "sub", "B.txt", "a.txt", "b.txt", "中.txt"}},
    };
    auto dialog = Show();
    PickRows(*dialog, {QStringLiteral("a.txt"), QStringLiteral("sub")});
    for (const SortCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "column " << c.column << " order " << c.order);
        SortBy(*dialog, c.column, c.order);
        EXPECT_EQ(ShownNames(*dialog), c.listed);
        QStringList selected = SelectedNames(*dialog);
        selected.sort();
        EXPECT_EQ(selected, (QStringList{"a.txt", "sub"}));
    }
    // The order holds in the next folder shown.
    SortBy(*dialog, 0, Qt::DescendingOrder);
    dialog->GoUp();
    dialog->GoTo(folder_.path().native());
    EXPECT_EQ(ShownNames(*dialog).front(), QStringLiteral("sub"));
}

// As a platform dialog does: the folder just left is the selected row, so Enter goes back.
TEST_F(ImportDialogUse, GoingUpSelectsTheFolderLeft) {
    std::filesystem::create_directory(In("sub/deeper"));
    const std::function<void(ImportDialog&)> ways_up[] = {
        [](ImportDialog& dialog) {
            QTest::mouseClick(dialog.findChild<QToolButton*>(QStringLiteral("upButton")),
                              Qt::LeftButton);
        },
        [](ImportDialog& dialog) { QTest::keyClick(List(dialog), Qt::Key_Backspace); },
    };
    for (const auto& go_up : ways_up) {
        auto dialog = Show();
        ASSERT_TRUE(dialog->GoTo(In("sub/deeper")));
        go_up(*dialog);
        EXPECT_EQ(dialog->Folder(), In("sub"));
        EXPECT_EQ(SelectedNames(*dialog), QStringList{"deeper"});
        go_up(*dialog);
        EXPECT_EQ(dialog->Folder(), folder_.path().native());
        EXPECT_EQ(SelectedNames(*dialog), QStringList{"sub"});
        EXPECT_EQ(List(*dialog)->currentIndex().data().toString(), QStringLiteral("sub"));
        EXPECT_EQ(Edit(*dialog, "fileNameEdit")->text(), QStringLiteral("sub"));
        QTest::keyClick(List(*dialog), Qt::Key_Return);
        EXPECT_EQ(dialog->Folder(), In("sub"));
    }
}

// Through "导入" of the window, with the dialog used as a user would.
class Import : public ImportDialogUse {};

TEST_F(Import, AGbkNamedFileIsListedAndAddedByItsOwnBytes) {
    auto form = Open({"/first"});
    // Runs during the click on Button6 below, so it must be set before that click. The dialog may
    // start in another folder, hence the GoTo.
    dialogs_.use_file_dialog = [&](ImportDialog& dialog) {
        dialog.GoTo(folder_.path().native());
        ClickRow(dialog, QStringLiteral("中.txt"));
        EXPECT_EQ(Edit(dialog, "fileNameEdit")->text(), QStringLiteral("中.txt"));
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("openButton")),
                          Qt::LeftButton);
    };
    Click(*form, "Button6");
    // The row given at the start stays first and the imported file is added after it.
    ASSERT_EQ(form->Files().Count(), 2);
    EXPECT_EQ(form->Files().Path(1), In(kGbkName));
    const QString shown = Find<QTableWidget>(*form, "m_list")->item(1, 0)->text();
    EXPECT_EQ(shown, QString::fromStdString(folder_.path()) + QStringLiteral("/中.txt"));
}

// Three imports in a row: the first starts in the current folder and picks a file, the second
// starts where that file was and is cancelled in "/", and the third must start at the file's
// folder again.
TEST_F(Import, StartsInTheCurrentFolderThenWhereFilesWereLastChosen) {
    auto form = Open();
    std::vector<std::string> started_in;
    dialogs_.use_file_dialog = [&](ImportDialog& dialog) {
        started_in.push_back(dialog.Folder());
        dialog.GoTo(folder_.path().native());
        // A double click on a file accepts the dialog at once, so this folder becomes the next
        // starting point.
        DoubleClickRow(dialog, QStringLiteral("a.txt"));
    };
    Click(*form, "Button6");
    dialogs_.use_file_dialog = [&](ImportDialog& dialog) {
        started_in.push_back(dialog.Folder());
        // The dialog is left open here, and FakeDialogs rejects it after the callback returns.
        dialog.GoTo("/");  // and cancelled: the folder is not taken
    };
    Click(*form, "Button6");
    Click(*form, "Button6");
    EXPECT_EQ(started_in,
              (std::vector<std::string>{std::filesystem::current_path().native(),
                                        folder_.path().native(), folder_.path().native()}));
    // Only the first of the three imports chose a file.
    ASSERT_EQ(form->Files().Count(), 1);
    EXPECT_EQ(form->Files().Path(0), In("a.txt"));
}

struct PickCase {
    const char* what;
    QStringList picked;
    std::vector<std::pair<std::string, bool>> rows;  // below the folder; walked
};

// Selected folders are walked as a folder dropped on the list is: their text files, not
// binary ones, not what an ignore file ignores, each marked as found by walking; they come
// with the selected files in the order the dialog shows them.
TEST_F(Import, SelectedFoldersAreWalkedAsDroppedOnesWithTheFiles) {
    WriteFileBytes(In("Another/x.txt"), "x");
    WriteFileBytes(In("Another/image.bin"), std::string("x\0", 2));
    WriteFileBytes(In("Another/.ignore"), "skipped.txt\n");
    WriteFileBytes(In("Another/skipped.txt"), "x");
    const PickCase cases[] = {
        {"two folders", {"sub", "Another"}, {{"Another/x.txt", true}, {"sub/inner.txt", true}}},
        {"folders and files",
         {"a.txt", "sub", "中.txt", "Another"},
         {{"Another/x.txt", true}, {"sub/inner.txt", true}, {"a.txt", false}, {kGbkName, false}}},
    };
    for (const PickCase& c : cases) {
        SCOPED_TRACE(c.what);
        auto form = Open();
        dialogs_.use_file_dialog = [&](ImportDialog& dialog) {
            dialog.GoTo(folder_.path().native());
            PickRows(dialog, c.picked);
            QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("openButton")),
                              Qt::LeftButton);
        };
        Click(*form, "Button6");
        std::vector<std::pair<std::string, bool>> rows;
        for (const quorvex::RunFile& file : form->Files().Files()) {
            rows.emplace_back(file.path, file.walked);
        }
        std::vector<std::pair<std::string, bool>> expected;
        for (const auto& [name, walked] : c.rows) {
            expected.emplace_back(In(name), walked);
        }
        EXPECT_EQ(rows, expected);
        EXPECT_EQ(Statuses(*form),
                  QStringList(static_cast<qsizetype>(expected.size()), QStringLiteral("待命")));
    }
}

// The folder files were last chosen in is where the next start's first import begins; a
// folder whose name is not UTF-8 comes back by its bytes, and one gone since is passed over.
TEST_F(Import, TheLastFolderIsKeptForTheNextStart) {
    const std::string gbk_folder = In("\xD6\xD0");
    std::filesystem::create_directory(gbk_folder);
    WriteFileBytes(gbk_folder + "/a.txt", "x");
    std::vector<std::string> started_in;
    dialogs_.on_file_dialog = [&](ImportDialog& dialog) { started_in.push_back(dialog.Folder()); };
    {
        auto form = Open();
        dialogs_.use_file_dialog = [&](ImportDialog& dialog) {
            dialog.GoTo(gbk_folder);
            DoubleClickRow(dialog, QStringLiteral("a.txt"));
        };
        Click(*form, "Button6");
        ASSERT_EQ(form->Files().Count(), 1);
    }
    dialogs_.use_file_dialog = [&](ImportDialog& dialog) { dialog.GoTo("/"); };  // cancelled
    Click(*Open(), "Button6");
    Click(*Open(), "Button6");
    std::filesystem::remove_all(gbk_folder);
    Click(*Open(), "Button6");
    EXPECT_EQ(started_in,
              (std::vector<std::string>{std::filesystem::current_path().native(), gbk_folder,
                                        gbk_folder, std::filesystem::current_path().native()}));
}

}  // namespace
