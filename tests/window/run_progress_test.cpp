// A run goes on its own thread: the window keeps painting, shows the share done of a long
// file, holds back the user's input, and can be stopped by closing it or by Esc. A file takes as
// long as a test needs by being locked, as another run of the program converting it would hold it:
// the window waits for the lock.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QLineEdit>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include "held_lock.h"
#include "test_files.h"
#include "window_fixture.h"

namespace {

using quorvex::testing::HeldLock;
using quorvex::testing::ReadFileBytes;
using quorvex::testing::TempDir;
using quorvex::testing::WriteFileBytes;

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
  public:
    explicit PaintCounter(QWidget& widget) { widget.installEventFilter(this); }
    int count = 0;

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        count += event->type() == QEvent::Paint;
        return false;
    }
};

class RunProgress : public Window {
  protected:
    // The window with the files of `names` (each holding `content`) listed, shown, and
    // replacing "x" by "y".
    std::unique_ptr<TForm1> OpenWith(const std::vector<std::string>& names,
                                     const std::string& content = "x") {
        std::vector<std::string> paths;
        for (const std::string& name : names) {
            paths.push_back(dir_.File(name));
            WriteFileBytes(paths.back(), content);
        }
        auto form = Open(paths);
        Find<QLineEdit>(*form, "Edit1")->setText(QStringLiteral("x"));
        Find<QLineEdit>(*form, "Edit2")->setText(QStringLiteral("y"));
        form->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        return form;
    }

    // Which of the files were converted.
    std::vector<bool> Converted(const std::vector<std::string>& names) {
        std::vector<bool> converted;
        for (const std::string& name : names) {
            converted.push_back(ReadFileBytes(dir_.File(name)).starts_with("y"));
        }
        return converted;
    }

    TempDir dir_;
};

// A file whose conversion has gone on for half a second shows the share done in its row,
// one that is quicker only "OK"; the list is repainted throughout.
TEST_F(RunProgress, LongFileShowsItsShareWhileTheWindowRepaints) {
    auto form = OpenWith({"long.txt", "short.txt"}, std::string(8 << 20, 'x'));
    auto* list = Find<QTableWidget>(*form, "m_list");
    PaintCounter paints(*list->viewport());
    QList<QStringList> seen{{}, {}};
    QObject::connect(list, &QTableWidget::itemChanged, [&](QTableWidgetItem* item) {
        // The texts shown, each once (a tooltip set is a change of the item too).
        QStringList& row = seen[item->row()];
        if (item->column() == 1 && (row.isEmpty() || row.back() != item->text())) {
            row << item->text();
        }
    });
    // The list asks to be repainted every 50 ms, as a window does that is moved or covered:
    // a window's thread kept busy by the run would paint none of it while the file waits.
    QTimer asks_for_paint(form.get());
    QObject::connect(&asks_for_paint, &QTimer::timeout, [list] { list->viewport()->update(); });
    asks_for_paint.start(50);
    HeldLock lock(dir_.File("long.txt"));
    QTimer::singleShot(700, form.get(), [&] { lock.Release(); });
    Click(*form, "Button1");

    EXPECT_TRUE(seen[0].size() > 1 && seen[0].front().endsWith('%'))
        << seen[0].join(' ').toStdString();
    EXPECT_EQ(seen[1], QStringList{"OK"}) << "a quick file shows no share";
    EXPECT_GE(paints.count, 5) << "the list was not repainted while the file waited";
    EXPECT_EQ(Statuses(*form), (QStringList{"OK", "OK"}));
    EXPECT_EQ(Converted({"long.txt", "short.txt"}), (std::vector<bool>{true, true}));
    ASSERT_EQ(dialogs_.boxes.size(), 1u);
    EXPECT_EQ(dialogs_.boxes[0].text, QStringLiteral("已转换替换完毕"));
}

enum class AskBy { kClosing, kEscape };

struct StopCase {
    const char* name;
    AskBy ask_by;
    QMessageBox::StandardButton answer;
    QStringList statuses;
    bool stopped;
    bool closed;
};

void PrintTo(const StopCase& c, std::ostream* out) {
    *out << c.name;
}

class StopDuringRun : public RunProgress, public ::testing::WithParamInterface<StopCase> {};

// Closing or Esc asks; Yes stops at the file being converted (its row keeps its status, it
// and the files after it are not touched, no completion message), and after closing the
// window closes; No goes on.
TEST_P(StopDuringRun, AsksWhetherToStop) {
    const StopCase& c = GetParam();
    const std::vector<std::string> names{"1.txt", "2.txt", "3.txt"};
    auto form = OpenWith(names);
    dialogs_.answer = c.answer;
    HeldLock lock(dir_.File("2.txt"));
    QTimer::singleShot(50, form.get(), [&] {
        if (c.ask_by == AskBy::kClosing) {
            form->close();
        } else {
            // To the button just pressed, where the keyboard's focus is.
            QTest::keyClick(Find<QPushButton>(*form, "Button1"), Qt::Key_Escape);
        }
    });
    QTimer::singleShot(300, form.get(), [&] { lock.Release(); });
    Click(*form, "Button1");
    QTest::qWait(20);

    ASSERT_FALSE(dialogs_.boxes.empty());
    EXPECT_EQ(dialogs_.boxes[0].text, QStringLiteral("停止转换？"));
    EXPECT_EQ(dialogs_.boxes[0].title, QStringLiteral("转换替换"));
    EXPECT_EQ(dialogs_.boxes[0].buttons, QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(Statuses(*form), c.statuses);
    EXPECT_EQ(form->isVisible(), !c.closed);
    const bool completed = dialogs_.boxes.back().text == QStringLiteral("已转换替换完毕");
    EXPECT_EQ(completed, !c.stopped);
    EXPECT_EQ(Converted(names), (std::vector<bool>{true, !c.stopped, !c.stopped}));
}

INSTANTIATE_TEST_SUITE_P(
    Answers, StopDuringRun,
    ::testing::Values(
        StopCase{"CloseYes", AskBy::kClosing, QMessageBox::Yes, {"OK", "待命", "待命"}, true, true},
        StopCase{"CloseNo", AskBy::kClosing, QMessageBox::No, {"OK", "OK", "OK"}, false, false},
        StopCase{
            "EscapeYes", AskBy::kEscape, QMessageBox::Yes, {"OK", "待命", "待命"}, true, false},
        StopCase{"EscapeNo", AskBy::kEscape, QMessageBox::No, {"OK", "OK", "OK"}, false, false}),
    [](const ::testing::TestParamInfo<StopCase>& info) { return std::string(info.param.name); });

// While a run goes, the window takes no input: the list, the texts and the buttons stay as
// they were, whatever is clicked or typed, and the run converts with the texts it began with.
TEST_F(RunProgress, InputIsHeldBackDuringARun) {
    const std::vector<std::string> names{"1.txt", "2.txt"};
    auto form = OpenWith(names);
    form->Files().Select(0);
    dialogs_.answer = QMessageBox::Yes;  // were "清空" heard, its question would empty the list
    HeldLock lock(dir_.File("2.txt"));
    auto* find = Find<QLineEdit>(*form, "Edit1");
    auto* list = Find<QTableWidget>(*form, "m_list");
    QTimer::singleShot(50, form.get(), [&] {
        Click(*form, "m_delall");
        QTest::keyClick(list, Qt::Key_Delete);
        QTest::keyClicks(find, QStringLiteral("zz"));
        QTest::mouseClick(find, Qt::LeftButton);
        lock.Release();
    });
    Click(*form, "Button1");

    EXPECT_EQ(find->text(), QStringLiteral("x"));
    EXPECT_EQ(Statuses(*form), (QStringList{"OK", "OK"}));
    EXPECT_EQ(Converted(names), (std::vector<bool>{true, true}));
    ASSERT_EQ(dialogs_.boxes.size(), 1u) << dialogs_.boxes[0].text.toStdString();
    EXPECT_EQ(dialogs_.boxes[0].text, QStringLiteral("已转换替换完毕"));
}

// StopRun, which a stop signal calls, stops at the file being converted as a "Yes" to
// "停止转换？" does, with no question and no completion message; called again outside a
// run, it does not reach into the next one.
TEST_F(RunProgress, StopRunStopsWithoutAsking) {
    const std::vector<std::string> names{"1.txt", "2.txt", "3.txt"};
    auto form = OpenWith(names);
    {
        HeldLock lock(dir_.File("2.txt"));
        QTimer::singleShot(50, form.get(), [&] { form->StopRun(); });
        Click(*form, "Button1");
        QTest::qWait(20);
    }
    EXPECT_TRUE(dialogs_.boxes.empty()) << dialogs_.boxes[0].text.toStdString();
    EXPECT_EQ(Statuses(*form), (QStringList{"OK", "待命", "待命"}));
    EXPECT_EQ(Converted(names), (std::vector<bool>{true, false, false}));
    EXPECT_FALSE(form->isVisible());

    form->StopRun();
    dialogs_.answer = QMessageBox::No;  // the row converted before is left out
    form->Button1Click();
    EXPECT_EQ(Statuses(*form), (QStringList{"OK", "OK", "OK"}));
    EXPECT_EQ(Converted(names), (std::vector<bool>{true, true, true}));
    ASSERT_EQ(dialogs_.boxes.size(), 2u);
    EXPECT_EQ(dialogs_.boxes[1].text, QStringLiteral("已转换替换完毕"));
}

}  // namespace
