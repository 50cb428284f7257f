// "停止转换？", asked while a run goes, goes away by itself when the run ends before the user
// has answered, and the run's end is then told as usual. A file takes as long as the test
// needs by being locked: the run waits for the lock, and the question is open before the
// lock is released.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include "box_checks.h"
#include "held_lock.h"
#include "test_files.h"
#include "window_fixture.h"

namespace {

using quorvex::testing::HeldLock;
using quorvex::testing::TempDir;
using quorvex::testing::WriteFileBytes;

const QString kStopQuestion = QStringLiteral("停止转换？");

struct EndCase {
    const char* name;
    // After the locked file "2.txt": whether a missing file ends the run in a failure.
    bool missing_file_last;
    QString end_box_starts;
    QStringList statuses;
};

void PrintTo(const EndCase& end, std::ostream* out) {
    *out << end.name;
}

class StopQuestion : public Window, public ::testing::WithParamInterface<EndCase> {};

TEST_P(StopQuestion, ClosesWhenTheRunEndsAndTheEndIsTold) {
    const EndCase& end = GetParam();
    TempDir dir;
    std::vector<std::string> paths{dir.File("1.txt"), dir.File("2.txt")};
    WriteFileBytes(paths[0], "x");
    WriteFileBytes(paths[1], "x");
    if (end.missing_file_last) {
        paths.push_back(dir.File("missing.txt"));
    }
    auto form = Open(paths);
    Find<QLineEdit>(*form, "Edit1")->setText(QStringLiteral("x"));
    Find<QLineEdit>(*form, "Edit2")->setText(QStringLiteral("y"));
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));

    HeldLock lock(paths[1]);
    bool closed_by_itself = false;
    dialogs_.answer = QMessageBox::Ok;  // for the end's box; the question is not answered
    dialogs_.while_shown = [&](QMessageBox& box) {
        if (dialogs_.boxes.back().text != kStopQuestion) {
            return;
        }
        ExpectWholeTextShown(box, kStopQuestion);
        lock.Release();
        closed_by_itself = QTest::qWaitFor([&] { return !box.isVisible(); }, 30000);
    };
    // Closing the window during the run asks the question; the run is held by the lock.
    QTimer::singleShot(0, form.get(), [&] { form->close(); });
    Click(*form, "Button1");

    EXPECT_TRUE(closed_by_itself);
    ASSERT_EQ(dialogs_.boxes.size(), 2u);
    EXPECT_EQ(dialogs_.boxes[0].text, kStopQuestion);
    EXPECT_NE(dialogs_.boxes[0].result, QMessageBox::Yes);
    EXPECT_TRUE(dialogs_.boxes[1].text.startsWith(end.end_box_starts))
        << dialogs_.boxes[1].text.toStdString();
    EXPECT_EQ(Statuses(*form), end.statuses);
    EXPECT_TRUE(form->isVisible()) << "the run was not stopped, so the window stays";
}

INSTANTIATE_TEST_SUITE_P(
    EndOfTheRun, StopQuestion,
    ::testing::Values(
        EndCase{"Completed", false, QStringLiteral("已转换替换完毕"), {"OK", "OK"}},
        EndCase{"Failed", true, QStringLiteral("Cannot open file"), {"OK", "OK", "失败"}}),
    [](const ::testing::TestParamInfo<EndCase>& info) { return std::string(info.param.name); });

}  // namespace
