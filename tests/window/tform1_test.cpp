/*
 * Checks the main window through its widgets: layout, settings, focus order, placement, and what
 * each button does to the file list and to the files on disk. A test opens a form with some paths,
 * sets the texts or the export choice, presses a button by its object name, and then reads row
 * statuses, file bytes and the recorded message boxes. The fixture's dialogs_ stands in for the
 * user, so an answer or a choice of files must be set before the click that needs it. By the time
 * Click returns the run or question is over, so results are checked straight after it.
 * Parameterized suites cover the answers to a second run and the row selected after a deletion.
 */
#include "tform1.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFileSystemModel>
#include <QFileSystemWatcher>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <algorithm>

#include "import_dialog.h"
#include "test_files.h"
#include "window_fixture.h"

namespace {

using quorvex::testing::Exists;
using quorvex::testing::ReadFileBytes;
using quorvex::testing::TempDir;
using quorvex::testing::WriteFileBytes;

// One row of the expected layout, looked up by the widget's object name.
struct Placed {
    const char* name;
    QRect geometry;
    // A null pointer skips the text check, while "" demands that the widget is empty.
    const char* text;
};

// Sizes are exact pixels, so a change of the layout has to be made in this table too.
TEST_F(Window, LayoutMatchesTheStoredDesign) {
    auto form = Open();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("QuorvexV1.0 "));
    EXPECT_EQ(form->size(), QSize(449, 313));
    EXPECT_EQ(form->minimumSize(), form->maximumSize()) << "the window must not be resizable";
    EXPECT_FALSE(form->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(form->windowFlags() & Qt::WindowMinimizeButtonHint);

    // Rectangles are x, y, width, height relative to the widget's parent. In the bottom row the
    // buttons stand 2 pixels apart: "Button6" ends at 191 + 54 = 245 and "m_del" begins at 247.
    const Placed placed[] = {
        {"Button1", {359, 271, 82, 26}, "开始转换"},
        {"m_delall", {303, 271, 54, 26}, "清空"},
        {"m_del", {247, 271, 54, 26}, "删除"},
        {"Button6", {191, 271, 54, 26}, "导入"},
        {"m_list", {7, 29, 434, 240}, nullptr},
        {"ComboBox1", {67, 272, 119, 21}, nullptr},
        {"Edit1", {55, 5, 153, 21}, ""},
        {"Edit2", {288, 5, 153, 21}, ""},
        {"Label2", {8, 8, 48, 13}, "原字符："},
        {"Label3", {216, 8, 72, 13}, "替换后字符："},
        {"Label1", {8, 276, 60, 13}, "导出格式："},
    };
    for (const Placed& p : placed) {
        QWidget* widget = Find<QWidget>(*form, p.name);
        // Stops here on a missing widget, since the next line would dereference null.
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(widget->geometry(), p.geometry) << p.name;
        if (p.text == nullptr) {
            continue;
        }
        // Read as a property because buttons, labels and line edits each have a "text" but no
        // common base class that declares it; one loop can then check them all.
        QString text = widget->property("text").toString();
        EXPECT_EQ(text, QString::fromUtf8(p.text)) << p.name;
    }
}

TEST_F(Window, ControlsHaveTheirSettings) {
    auto form = Open();
    auto* start = Find<QPushButton>(*form, "Button1");
    EXPECT_TRUE(start->font().bold());
    EXPECT_EQ(start->palette().color(QPalette::ButtonText), QColor(Qt::red));
    // QFont::family() gives the family asked for, not the one the system found, so this holds also
    // where Tahoma is not installed.
    EXPECT_EQ(form->font().family(), QStringLiteral("Tahoma"));
    EXPECT_EQ(form->font().pointSize(), 8);

    auto* format = Find<QComboBox>(*form, "ComboBox1");
    // The order matters as much as the texts: other tests choose an export format by its index,
    // such as 2 for UTF-8 without a BOM.
    ASSERT_EQ(format->count(), 6);
    EXPECT_EQ(format->itemText(0), QStringLiteral("原有格式"));
    EXPECT_EQ(format->itemText(1), QStringLiteral("全部导出GBK"));
    EXPECT_EQ(format->itemText(2), QStringLiteral("全部导出UTF-8"));
    EXPECT_EQ(format->itemText(3), QStringLiteral("全部导出UTF-8（带BOM）"));
    EXPECT_EQ(format->itemText(4), QStringLiteral("全部导出UTF-16LE"));
    EXPECT_EQ(format->itemText(5), QStringLiteral("全部导出GB18030"));
    // Index 0 keeps each file's own format, so a run changes no encoding unless the user picks
    // one.
    EXPECT_EQ(format->currentIndex(), 0);
    EXPECT_FALSE(format->isEditable());
    for (const char* name : {"Edit1", "Edit2", "ComboBox1"}) {
        EXPECT_EQ(Find<QWidget>(*form, name)->property("imeName").toString(),
                  QStringLiteral("中文 (简体) - 搜狗拼音输入法"));
    }

    auto* list = Find<QTableWidget>(*form, "m_list");
    EXPECT_EQ(list->horizontalHeaderItem(0)->text(), QStringLiteral("文件路径"));
    EXPECT_EQ(list->horizontalHeaderItem(1)->text(), QStringLiteral("状态"));
    // The two columns take 380 + 50 = 430 of the list's 434 pixels, so a vertical scroll bar has
    // no room unless a column shrinks.
    EXPECT_EQ(list->columnWidth(0), 380);
    EXPECT_EQ(list->columnWidth(1), 50);
    EXPECT_TRUE(list->showGrid());
    EXPECT_EQ(list->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_EQ(list->selectionMode(), QAbstractItemView::SingleSelection);
    EXPECT_EQ(list->editTriggers(), QAbstractItemView::NoEditTriggers);
    // Equal colours keep the selected row recognisable when the focus moves to another control.
    EXPECT_EQ(list->palette().color(QPalette::Inactive, QPalette::Highlight),
              list->palette().color(QPalette::Active, QPalette::Highlight));
}

// The export list opens wide enough for every entry whole, though the closed list keeps the
// layout's width: "全部导出UTF-8（带BOM）" is wider than it.
TEST_F(Window, ExportListShowsEveryEntryWhole) {
    auto form = Open();
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    auto* format = Find<QComboBox>(*form, "ComboBox1");
    format->showPopup();
    QAbstractItemView* view = format->view();
    // The popup is a top-level window of its own, and its viewport has its final width only once
    // that window is shown.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view->window()));
    int widest = 0;
    for (int row = 0; row < format->count(); ++row) {
        const QModelIndex item = view->model()->index(row, 0);
        // The size hint includes the item's margins, so this is stricter than comparing the bare
        // text width.
        EXPECT_GE(view->viewport()->width(), view->sizeHintForIndex(item).width())
            << format->itemText(row).toStdString();
        widest = std::max(widest, view->fontMetrics().horizontalAdvance(format->itemText(row)));
    }
    // Guards the test itself: if every entry fitted the closed list, the loop above would pass
    // without the popup being widened.
    EXPECT_GT(widest, format->width()) << "no entry is wider than the closed list";
    format->hidePopup();
}

TEST_F(Window, SelectionStaysHighlightedWithoutFocus) {
    // A style whose inactive highlight differs, as many desktop themes have it.
    const QPalette previous = QApplication::palette();
    // Active and inactive colours are made to differ in both roles, so the checks can tell which
    // group the list took its inactive colours from.
    QPalette faded = previous;
    faded.setColor(QPalette::Active, QPalette::Highlight, Qt::darkBlue);
    faded.setColor(QPalette::Inactive, QPalette::Highlight, Qt::lightGray);
    faded.setColor(QPalette::Active, QPalette::HighlightedText, Qt::white);
    faded.setColor(QPalette::Inactive, QPalette::HighlightedText, Qt::black);
    // Set before the form is built, so that the list derives its own palette from this one.
    QApplication::setPalette(faded);
    auto form = Open();
    // A copy, taken while the faded palette is in force; restoring the application's palette on
    // the next line cannot change it. Restoring before the checks keeps the process-wide palette
    // from reaching later tests.
    const QPalette shown = Find<QTableWidget>(*form, "m_list")->palette();
    QApplication::setPalette(previous);
    // The inactive group must carry the active colours, dark blue and white, and not the light
    // gray and black set above.
    EXPECT_EQ(shown.color(QPalette::Inactive, QPalette::Highlight), QColor(Qt::darkBlue));
    EXPECT_EQ(shown.color(QPalette::Inactive, QPalette::HighlightedText), QColor(Qt::white));
}

TEST_F(Window, TabOrderFollowsTheDesign) {
    auto form = Open();
    // The web banner strip comes after the window's first paint.
    form->show();
    // The strip is created late, so walking the focus chain at once would miss it and the order
    // would come out one name short.
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->findChild<QWidget*>("WebBrowser1"); }));
    const QStringList expected{"Button1",     "m_delall",  "m_del", "Button6", "m_list",
                               "WebBrowser1", "ComboBox1", "Edit1", "Edit2"};
    // A control's tab stop may be a child of it that takes its focus, as the web view's is.
    auto named_control = [&](QWidget* widget) {
        // Climbs from the widget to the first ancestor with an expected name and stops at the
        // form, so an inner child of a control counts as that control.
        for (; widget != nullptr && widget != form.get(); widget = widget->parentWidget()) {
            if (expected.contains(widget->objectName())) {
                return widget->objectName();
            }
        }
        // Widgets that belong to none of the listed controls, such as labels, give an empty name
        // and are passed over.
        return QString();
    };
    QStringList order;
    QWidget* widget = Find<QWidget>(*form, "Button1");
    // The focus chain is a ring, so it has no end to stop at. The loop ends when all nine names
    // are found, or after 200 steps if one is missing.
    for (int step = 0; step < 200 && order.size() < expected.size(); ++step) {
        const QString name = named_control(widget);
        // Several widgets inside one control give the same name; only the first meeting fixes its
        // place in the order.
        if (!name.isEmpty() && !order.contains(name)) {
            order << name;
        }
        widget = widget->nextInFocusChain();
    }
    // Joined into one string each, so a failure prints both orders in full.
    EXPECT_EQ(order.join(' ').toStdString(), expected.join(' ').toStdString());
}

TEST_F(Window, PlacedCentredAndRaisedBy150WhereThatFits) {
    auto form = Open();
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // The outer size counts the window manager's frame, because it is the framed window that is
    // centred.
    const QSize outer = form->frameGeometry().size();
    // On a 1920 x 1080 screen at the origin, an outer size of 449 x 313 gives x = (1920 - 449) / 2
    // = 735 and y = (1080 - 313) / 2 - 150 = 233, both halves rounded down.
    const QPoint formula = screen.topLeft() + QPoint((screen.width() - outer.width()) / 2,
                                                     (screen.height() - outer.height()) / 2 - 150);
    // Screens where the formula leaves the screen are the placement table's business.
    ASSERT_TRUE(
        QGuiApplication::primaryScreen()->availableGeometry().contains(QRect(formula, outer)));
    EXPECT_EQ(form->frameGeometry().topLeft(), formula);
}

TEST_F(Window, CommandLineFilesAreListedInOrder) {
    // The last path holds the GBK bytes D6 D0, which are not valid UTF-8. Paths must travel as raw
    // bytes, or the file could no longer be opened under its name; only the text shown is decoded.
    auto form = Open({"/data/a.txt", "/data/with space.txt", "/data/\xD6\xD0.txt"});
    ASSERT_EQ(form->Files().Count(), 3);
    EXPECT_EQ(form->Files().Path(1), "/data/with space.txt");
    EXPECT_EQ(form->Files().Path(2), "/data/\xD6\xD0.txt") << "path bytes must be kept";
    EXPECT_EQ(Statuses(*form), (QStringList{"待命", "待命", "待命"}));
    auto* list = Find<QTableWidget>(*form, "m_list");
    EXPECT_EQ(list->item(2, 0)->text(), QStringLiteral("/data/中.txt")) << "shown as GBK";
    // A second window begins empty, so the rows belong to a form and are not shared between forms.
    EXPECT_EQ(Open()->Files().Count(), 0);
}

TEST_F(Window, EmptyListRunAsksForFiles) {
    auto form = Open();
    // With no rows there is nothing to convert, and the one box recorded shows that no completion
    // message follows the request.
    Click(*form, "Button1");
    ASSERT_EQ(dialogs_.boxes.size(), 1u);
    const FakeDialogs::Box& box = dialogs_.boxes[0];
    EXPECT_EQ(box.text, QStringLiteral("请导入文件"));
    EXPECT_EQ(box.title, QStringLiteral("Quorvex"));
    EXPECT_EQ(box.icon, QMessageBox::NoIcon);
    EXPECT_EQ(box.button_texts, QStringList{"OK"});
    EXPECT_EQ(box.default_button, QMessageBox::Ok);
    // OK is the default and the escape button at once, so Enter and Esc both dismiss the box.
    EXPECT_EQ(box.escape_button, QMessageBox::Ok);
}

TEST_F(Window, RunConvertsEveryRowAndReportsCompletion) {
    TempDir dir;
    const std::string first = dir.File("1.txt");
    const std::string second = dir.File("2.txt");
    // The first file is "中文" in GBK, the second "中" in UTF-8 after a BOM, so a single run has to
    // recognise each file's encoding by itself.
    WriteFileBytes(first, "\xD6\xD0\xCE\xC4");
    WriteFileBytes(second, "\xEF\xBB\xBF\xE4\xB8\xAD");
    auto form = Open({first, second});
    Find<QLineEdit>(*form, "Edit1")->setText(QStringLiteral("中"));
    Find<QLineEdit>(*form, "Edit2")->setText(QStringLiteral("之"));
    // Index 2 is UTF-8 without a BOM.
    Find<QComboBox>(*form, "ComboBox1")->setCurrentIndex(2);
    Click(*form, "Button1");

    // E4 B9 8B is "之" and E6 96 87 is "文": the first character was replaced, and the second only
    // changed from GBK to UTF-8.
    EXPECT_EQ(ReadFileBytes(first), "\xE4\xB9\x8B\xE6\x96\x87");
    // The BOM is gone as well, because the chosen format has none.
    EXPECT_EQ(ReadFileBytes(second), "\xE4\xB9\x8B");
    // The backup beside the file keeps the original GBK bytes.
    EXPECT_EQ(ReadFileBytes(first + ".bak"), "\xD6\xD0\xCE\xC4");
    EXPECT_EQ(Statuses(*form), (QStringList{"OK", "OK"}));
    ASSERT_EQ(dialogs_.boxes.size(), 1u);
    EXPECT_EQ(dialogs_.boxes[0].text, QStringLiteral("已转换替换完毕"));
}

// A file whose bytes read both as UTF-8 and as GBK, and were read in a close call, says which
// reading was taken; a file that was plainly one says only what was replaced.
TEST_F(Window, RowTooltipNamesTheReadingOfACloseCall) {
    TempDir dir;
    const std::vector<std::string> paths{dir.File("copyright.txt"), dir.File("plain.txt")};
    WriteFileBytes(paths[0], "\xC2\xA9 2024\n");
    WriteFileBytes(paths[1], "\xE4\xB8\xAD\xE6\x96\x87 2024\n");
    auto form = Open(paths);
    Find<QLineEdit>(*form, "Edit1")->setText(QStringLiteral("2024"));
    Find<QLineEdit>(*form, "Edit2")->setText(QStringLiteral("2025"));
    Click(*form, "Button1");

    EXPECT_EQ(Statuses(*form), (QStringList{"OK", "OK"}));
    EXPECT_EQ(Find<QTableWidget>(*form, "m_list")->item(0, 1)->toolTip(),
              QStringLiteral("替换 1 处；按 UTF-8 读取（也可能是 GBK）"));
    EXPECT_EQ(Find<QTableWidget>(*form, "m_list")->item(1, 1)->toolTip(),
              QStringLiteral("替换 1 处"));
    // The export choice stays at index 0, so the file is written back as it was read: C2 A9 is
    // unchanged and only the year differs.
    EXPECT_EQ(ReadFileBytes(paths[0]), "\xC2\xA9 2025\n");
}

TEST_F(Window, RunStopsAtAMissingFile) {
    TempDir dir;
    // The middle path is never created, which makes the run fail with one row done and one still
    // waiting.
    const std::vector<std::string> paths{dir.File("1.txt"), dir.File("missing.txt"),
                                         dir.File("3.txt")};
    WriteFileBytes(paths[0], "aa a");
    WriteFileBytes(paths[2], "a");
    auto form = Open(paths);
    Find<QLineEdit>(*form, "Edit1")->setText(QStringLiteral("a"));
    Find<QLineEdit>(*form, "Edit2")->setText(QStringLiteral("b"));
    Click(*form, "Button1");

    // The three rows show the three states: converted, failed, and not reached.
    EXPECT_EQ(Statuses(*form), (QStringList{"OK", "失败", "待命"}));
    EXPECT_EQ(Find<QTableWidget>(*form, "m_list")->item(0, 1)->toolTip(),
              QStringLiteral("替换 3 处"));
    EXPECT_EQ(Find<QTableWidget>(*form, "m_list")->item(1, 1)->toolTip(),
              QString::fromStdString("Cannot open file \"" + paths[1] +
                                     "\". No such file or directory."));
    // "aa a" holds three matches, which is the count in the first row's tooltip.
    EXPECT_EQ(ReadFileBytes(paths[0]), "bb b");
    EXPECT_EQ(ReadFileBytes(paths[2]), "a");
    // Backups are made during conversion, so the absence of one confirms that the third file was
    // not begun.
    EXPECT_FALSE(Exists(paths[2] + ".bak"));
    ASSERT_EQ(dialogs_.boxes.size(), 1u) << "no completion message after an error";
    const FakeDialogs::Box& box = dialogs_.boxes[0];
    EXPECT_EQ(box.icon, QMessageBox::Critical);
    EXPECT_EQ(box.title, QStringLiteral("Quorvex"));
    // The box repeats the text of the failed row's tooltip, so the reason can still be read after
    // the box is closed.
    EXPECT_EQ(box.text, QString::fromStdString("Cannot open file \"" + paths[1] +
                                               "\". No such file or directory."));
}

// One answer to the question asked before a second run, and what it must lead to.
struct SecondRunCase {
    const char* name;
    QMessageBox::StandardButton answer;
    std::vector<std::string> contents;  // of the three files after the second run
    QStringList statuses;
    // Whether the completion message follows the question.
    bool completed;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in place of a dump
// of its bytes.
void PrintTo(const SecondRunCase& c, std::ostream* out) {
    *out << c.name;
}

class SecondRun : public Window, public ::testing::WithParamInterface<SecondRunCase> {};

// A run stopped by a failure; the failure mended, the user runs again. Rows already "OK"
// would get the replacement a second time: 是 converts them again, 否 (the default) leaves
// them out, 取消 does nothing. A run with no "OK" row asks nothing.
TEST_P(SecondRun, AsksWhetherConvertedRowsAreConvertedAgain) {
    const SecondRunCase& c = GetParam();
    TempDir dir;
    const std::vector<std::string> paths{dir.File("1.txt"), dir.File("2.txt"), dir.File("3.txt")};
    WriteFileBytes(paths[0], "a");
    WriteFileBytes(paths[2], "a");
    auto form = Open(paths);
    Find<QLineEdit>(*form, "Edit1")->setText(QStringLiteral("a"));
    // The replacement contains the searched text, so every pass leaves a mark: "a" becomes "ab"
    // after one conversion and "abb" after two.
    Find<QLineEdit>(*form, "Edit2")->setText(QStringLiteral("ab"));
    Click(*form, "Button1");
    ASSERT_EQ(dialogs_.boxes.size(), 1u) << "the first run asked something";
    ASSERT_EQ(Statuses(*form), (QStringList{"OK", "失败", "待命"}));

    // Creates the missing file, so that the second run can get past the row that failed.
    WriteFileBytes(paths[1], "a");
    // Emptied so that index 0 below is the second run's question and not the first run's error.
    dialogs_.boxes.clear();
    dialogs_.answer = c.answer;
    Click(*form, "Button1");

    ASSERT_GE(dialogs_.boxes.size(), 1u);
    const FakeDialogs::Box& question = dialogs_.boxes[0];
    EXPECT_EQ(question.title, QStringLiteral("转换替换"));
    EXPECT_EQ(question.text, QStringLiteral("已有 1 个文件转换完成。是否再次转换这些文件？"));
    EXPECT_EQ(question.icon, QMessageBox::Question);
    EXPECT_EQ(question.buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    EXPECT_EQ(question.default_button, QMessageBox::No);
    // Only the first file tells Yes from No, "abb" against "ab"; the other two had not been
    // converted and get "ab" either way.
    for (std::size_t i = 0; i < paths.size(); ++i) {
        EXPECT_EQ(ReadFileBytes(paths[i]), c.contents[i]) << paths[i];
    }
    EXPECT_EQ(Statuses(*form), c.statuses);
    // Two boxes are the question and the completion message; after Cancel there is the question
    // alone.
    EXPECT_EQ(dialogs_.boxes.size(), c.completed ? 2u : 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, SecondRun,
    ::testing::Values(
        SecondRunCase{
            "Yes", QMessageBox::Yes, {"abb", "ab", "ab"}, QStringList{"OK", "OK", "OK"}, true},
        SecondRunCase{
            "No", QMessageBox::No, {"ab", "ab", "ab"}, QStringList{"OK", "OK", "OK"}, true},
        SecondRunCase{"Cancel",
                      QMessageBox::Cancel,
                      {"ab", "a", "a"},
                      QStringList{"OK", "失败", "待命"},
                      false}),
    [](const ::testing::TestParamInfo<SecondRunCase>& info) {
        // The names become part of the test names, so they must be unique and hold only letters,
        // digits or underscores.
        return std::string(info.param.name);
    });

// A list of `rows` rows with one selected, and the state expected after the delete button; -1
// means that no row is selected.
struct DeleteCase {
    const char* name;
    int rows;
    int selected;
    int rows_after;
    int selected_after;
};

void PrintTo(const DeleteCase& c, std::ostream* out) {
    *out << c.name;
}

class DeleteRule : public Window, public ::testing::WithParamInterface<DeleteCase> {};

TEST_P(DeleteRule, SelectsTheRowThatTakesThePlace) {
    const DeleteCase& c = GetParam();
    auto form = Open();
    for (int row = 0; row < c.rows; ++row) {
        // Each path carries its original row number, so a row can still be recognised after it has
        // moved.
        form->AddFile("/f" + std::to_string(row));
    }
    form->Files().Select(c.selected);
    Click(*form, "m_del");
    EXPECT_EQ(form->Files().Count(), c.rows_after);
    EXPECT_EQ(form->Files().Selected(), c.selected_after);
    // Once the only row is deleted nothing is selected, and there is no path to compare.
    if (c.selected >= 0 && c.selected_after >= 0) {
        // The next row moves up into the gap: with row 1 of three deleted, "/f2" is at index 1.
        // The last row has no successor, so the one before it is taken: with row 2 deleted, "/f1"
        // is selected at index 1.
        const int moved_into_place = c.selected < c.rows - 1 ? c.selected + 1 : c.selected - 1;
        EXPECT_EQ(form->Files().Path(c.selected_after), "/f" + std::to_string(moved_into_place));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, DeleteRule,
                         ::testing::Values(DeleteCase{"OnlyRow", 1, 0, 0, -1},
                                           DeleteCase{"LastOfThree", 3, 2, 2, 1},
                                           DeleteCase{"FirstOfThree", 3, 0, 2, 0},
                                           DeleteCase{"MiddleOfThree", 3, 1, 2, 1}),
                         [](const ::testing::TestParamInfo<DeleteCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(Window, DeleteWithNothingSelectedOnlyAsks) {
    auto form = Open({"/a", "/b"});
    // Listing files selects none of them, so the button has no row to act on.
    Click(*form, "m_del");
    EXPECT_EQ(form->Files().Count(), 2);
    ASSERT_EQ(dialogs_.boxes.size(), 1u);
    EXPECT_EQ(dialogs_.boxes[0].text, QStringLiteral("请选择要删除的文件"));
}

TEST_F(Window, ClearAsksFirst) {
    TempDir dir;
    auto form = Open({"/a", "/b"});
    form->Files().SetStatus(1, QStringLiteral("OK"));
    // The refusal comes first, since after a Yes there would be no rows left to show that No keeps
    // them.
    dialogs_.answer = QMessageBox::No;
    Click(*form, "m_delall");
    EXPECT_EQ(form->Files().Count(), 2);
    ASSERT_EQ(dialogs_.boxes.size(), 1u);
    const FakeDialogs::Box& question = dialogs_.boxes[0];
    EXPECT_EQ(question.title, QStringLiteral("转换替换"));
    EXPECT_EQ(question.text, QStringLiteral("确定要清空列表？？"));
    EXPECT_EQ(question.icon, QMessageBox::Question);
    EXPECT_EQ(question.buttons, QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(question.default_button, QMessageBox::Yes);

    dialogs_.answer = QMessageBox::Yes;
    Click(*form, "m_delall");
    EXPECT_EQ(form->Files().Count(), 0);
}

TEST_F(Window, ImportAddsChosenFilesAfterExistingRows) {
    auto form = Open({"/first"});
    form->Files().SetStatus(0, QStringLiteral("OK"));
    // The same path twice: duplicates are not merged, and each gets a row of its own.
    dialogs_.files_to_choose = std::vector<std::string>{"/x/a.txt", "/x/a.txt"};
    Click(*form, "Button6");
    ASSERT_EQ(form->Files().Count(), 3);
    EXPECT_EQ(form->Files().Path(1), "/x/a.txt");
    EXPECT_EQ(form->Files().Path(2), "/x/a.txt");
    // Importing leaves the status of the rows already listed alone.
    EXPECT_EQ(Statuses(*form), (QStringList{"OK", "待命", "待命"}));

    // An empty optional plays the user cancelling the file dialog.
    dialogs_.files_to_choose.reset();
    Click(*form, "Button6");
    EXPECT_EQ(form->Files().Count(), 3) << "cancelling adds nothing";
    EXPECT_EQ(dialogs_.file_dialogs_shown, 2);
}

TEST_F(Window, OpenDialogIsSetUpForImportAndGoneAfterIt) {
    auto form = Open();
    EXPECT_EQ(form->OpenDialog1(), nullptr);
    bool checked = false;
    // Runs while the dialog is open, the only time it can be examined. An ASSERT in here leaves
    // just this function, not the test.
    dialogs_.use_file_dialog = [&](ImportDialog& dialog) {
        checked = true;
        EXPECT_EQ(form->OpenDialog1(), &dialog);
        EXPECT_EQ(dialog.objectName(), QStringLiteral("OpenDialog1"));
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("导入TXT文件"));
        EXPECT_EQ(dialog.parentWidget(), form.get());
        EXPECT_TRUE(dialog.isModal());
        auto* types = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        ASSERT_EQ(types->count(), 1);
        EXPECT_EQ(types->itemText(0), QStringLiteral("*.*"));
        auto* open = dialog.findChild<QPushButton*>(QStringLiteral("openButton"));
        EXPECT_TRUE(open->isDefault());
        // Every column shows whole when the dialog opens.
        auto* list = dialog.findChild<QTableView*>(QStringLiteral("entryView"));
        EXPECT_GE(list->viewport()->width(), list->horizontalHeader()->length());
    };
    Click(*form, "Button6");
    // Without this the test would pass unnoticed if the dialog never opened and none of the checks
    // above ran.
    EXPECT_TRUE(checked);
    // Nothing of the dialog may be left to watch the folder it showed while a run writes
    // there: not the dialog, nor anything watching the file system.
    EXPECT_EQ(form->OpenDialog1(), nullptr);
    // findChildren searches the whole tree below the form, so a leftover deeper than a direct
    // child is found too.
    EXPECT_TRUE(form->findChildren<ImportDialog*>().isEmpty());
    EXPECT_TRUE(form->findChildren<QFileSystemModel*>().isEmpty());
    EXPECT_TRUE(form->findChildren<QFileSystemWatcher*>().isEmpty());
}

TEST_F(Window, SkinReachesWindowsButSpares99) {
    auto form = Open();
    auto* spared = Find<QPushButton>(*form, "m_del");
    // Set before the form is shown, so the tag is in place by the time the skin marks are read
    // below.
    spared->setProperty("tag", 99);
    form->show();
    EXPECT_FALSE(form->styleSheet().isEmpty());
    // The "skin" property is the mark of the outcome: "on" for a skinned widget, "off" for a
    // spared one.
    EXPECT_EQ(Find<QPushButton>(*form, "Button1")->property("skin").toString(), "on");
    EXPECT_EQ(spared->property("skin").toString(), "off");

    // Windows the program opens later, such as its message boxes, are skinned as well.
    QMessageBox box(form.get());
    // Polishing normally happens when a widget is first shown; forcing it applies the skin without
    // opening the box.
    box.ensurePolished();
    EXPECT_EQ(box.property("skin").toString(), "on");
    EXPECT_FALSE(box.styleSheet().isEmpty());
    form->close();
}

}  // namespace

// Rows enough to need the vertical scroll bar: the status column stays in view, with no
// sideways scrolling; the path column gives up the room.
TEST_F(Window, StatusColumnStaysInViewWhenRowsOutgrowTheList) {
    std::vector<std::string> paths;
    // The list is 240 pixels high, so 40 rows overflow it as soon as a row is taller than 6
    // pixels.
    for (int i = 0; i < 40; ++i) {
        paths.push_back("/d/" + std::to_string(i) + ".txt");
    }
    auto form = Open(paths);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    auto* list = Find<QTableWidget>(*form, "m_list");
    ASSERT_TRUE(list->verticalScrollBar()->isVisible());
    EXPECT_FALSE(list->horizontalScrollBar()->isVisible());
    EXPECT_EQ(list->columnWidth(1), 50);
    // The status column's right edge must lie within the viewport, which the vertical scroll bar
    // has made narrower.
    EXPECT_LE(list->columnViewportPosition(1) + list->columnWidth(1), list->viewport()->width());
    EXPECT_LT(list->columnWidth(0), 380);

    form->Files().Clear();
    form->AddFile("/d/only.txt");
    // The scroll bar goes away when the list lays itself out again, which may need a turn of the
    // event loop.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !list->verticalScrollBar()->isVisible(); }));
    EXPECT_EQ(list->columnWidth(0), 380) << "the path column is whole again";
}

// A box with a short text is still wide enough for its caption and a title bar's buttons
// (about 150 pixels), so the window manager need not cut the caption off.
TEST_F(Window, BoxesLeaveRoomForTheirCaption) {
    auto form = Open({"/a"});
    // Makes the fake dialogs record each box's width as shown, which is compared below.
    dialogs_.measure_boxes = true;
    // Declines the clear question, so the list is left as it is.
    dialogs_.answer = QMessageBox::No;
    Click(*form, "m_del");     // "请选择要删除的文件", caption "Quorvex"
    Click(*form, "m_delall");  // the question, caption "转换替换"
    ASSERT_EQ(dialogs_.boxes.size(), 2u);
    for (const FakeDialogs::Box& box : dialogs_.boxes) {
        // The room needed grows with the caption: one 60 pixels wide asks for a box of at least
        // 210.
        EXPECT_GE(box.shown_width, form->fontMetrics().horizontalAdvance(box.title) + 150)
            << box.title.toStdString();
    }
}
