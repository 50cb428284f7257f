// A run keeps the window painted, shows the share done of a long file and can be stopped by
// closing the window. The conversions here are stand-ins that take as long as a test needs.

#include <gtest/gtest.h>

#include <QTableWidget>
#include <QTest>
#include <thread>

#include "base/stream_errors.h"
#include "window_fixture.h"

namespace {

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

// Reports the share done in ten steps of `step` each; stops when told to, as the engine's
// conversion does.
quorvex::FileReport SlowConversion(const quorvex::FileProgress& progress,
                                   std::chrono::milliseconds step,
                                   const std::function<void(int)>& after_step = {}) {
    for (int done = 1; done <= 10; ++done) {
        std::this_thread::sleep_for(step);
        if (!progress(done * 10, 100)) {
            throw quorvex::EConversionStopped();
        }
        if (after_step) {
            after_step(done);
        }
    }
    return {};
}

TEST_F(Window, LongFileShowsItsShareWhileTheWindowRepaints) {
    auto form = Open({"long.txt", "short.txt"});
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    auto* list = Find<QTableWidget>(*form, "m_list");
    PaintCounter paints(*list->viewport());
    QStringList seen;
    form->SetFileConverter([&](const std::string& path, const quorvex::FileProgress& progress) {
        if (path != "long.txt") {
            return quorvex::FileReport{};
        }
        return SlowConversion(progress, std::chrono::milliseconds(100),
                              [&](int) { seen << Statuses(*form)[0]; });
    });
    Click(*form, "Button1");

    EXPECT_EQ(seen.first(), QStringLiteral("待命")) << "a share is shown only after half a second";
    EXPECT_TRUE(seen.contains(QStringLiteral("90%"))) << seen.join(' ').toStdString();
    EXPECT_GE(paints.count, 5) << "the list was not repainted during a one-second file";
    EXPECT_EQ(Statuses(*form), (QStringList{"OK", "OK"}));
    ASSERT_EQ(dialogs_.boxes.size(), 1u);
    EXPECT_EQ(dialogs_.boxes[0].text, QStringLiteral("已转换替换完毕"));
}

struct CloseCase {
    const char* name;
    QMessageBox::StandardButton answer;
    QStringList statuses;
    bool closed;
};

void PrintTo(const CloseCase& c, std::ostream* out) {
    *out << c.name;
}

class CloseDuringRun : public Window, public ::testing::WithParamInterface<CloseCase> {};

// Closing asks; Yes stops at the file being converted (its row keeps its status, the rows
// after it are not touched, no completion message) and closes the window; No goes on.
TEST_P(CloseDuringRun, AsksWhetherToStop) {
    const CloseCase& c = GetParam();
    auto form = Open({"1.txt", "2.txt", "3.txt"});
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    dialogs_.answer = c.answer;
    QStringList converted;
    form->SetFileConverter([&](const std::string& path, const quorvex::FileProgress& progress) {
        quorvex::FileReport report = {};
        if (path == "2.txt") {
            report = SlowConversion(progress, std::chrono::milliseconds(1), [&](int done) {
                if (done == 3) {
                    form->close();
                }
            });
        }
        converted << QString::fromStdString(path);
        return report;
    });
    Click(*form, "Button1");
    QTest::qWait(20);

    ASSERT_FALSE(dialogs_.boxes.empty());
    EXPECT_EQ(dialogs_.boxes[0].text, QStringLiteral("停止转换？"));
    EXPECT_EQ(dialogs_.boxes[0].buttons, QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(Statuses(*form), c.statuses);
    EXPECT_EQ(form->isVisible(), !c.closed);
    const bool completed = dialogs_.boxes.back().text == QStringLiteral("已转换替换完毕");
    EXPECT_EQ(completed, !c.closed);
    EXPECT_EQ(converted.size(), c.closed ? 1 : 3);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, CloseDuringRun,
    ::testing::Values(CloseCase{"Yes", QMessageBox::Yes, {"OK", "待命", "待命"}, true},
                      CloseCase{"No", QMessageBox::No, {"OK", "OK", "OK"}, false}),
    [](const ::testing::TestParamInfo<CloseCase>& info) { return std::string(info.param.name); });

// StopRun, which a stop signal calls, stops at the file being converted as a "Yes" to
// "停止转换？" does, with no question and no completion message; called again outside a
// run, it does not reach into the next one.
TEST_F(Window, StopRunStopsWithoutAsking) {
    auto form = Open({"1.txt", "2.txt", "3.txt"});
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    bool stop_in_2 = true;
    form->SetFileConverter([&](const std::string& path, const quorvex::FileProgress& progress) {
        if (path != "2.txt") {
            return quorvex::FileReport{};
        }
        return SlowConversion(progress, std::chrono::milliseconds(1), [&](int done) {
            if (done == 3 && stop_in_2) {
                form->StopRun();
            }
        });
    });
    Click(*form, "Button1");
    QTest::qWait(20);

    EXPECT_TRUE(dialogs_.boxes.empty()) << dialogs_.boxes[0].text.toStdString();
    EXPECT_EQ(Statuses(*form), (QStringList{"OK", "待命", "待命"}));
    EXPECT_FALSE(form->isVisible());

    stop_in_2 = false;
    form->StopRun();
    form->Button1Click();
    EXPECT_EQ(Statuses(*form), (QStringList{"OK", "OK", "OK"}));
    ASSERT_EQ(dialogs_.boxes.size(), 1u);
    EXPECT_EQ(dialogs_.boxes[0].text, QStringLiteral("已转换替换完毕"));
}

}  // namespace
