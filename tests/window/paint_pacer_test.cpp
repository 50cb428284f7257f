#include "paint_pacer.h"

#include <gtest/gtest.h>

#include <QEvent>
#include <QTest>
#include <QWidget>

namespace {

using std::chrono::milliseconds;

// A shown widget that counts the paint events it gets.
class PaintCounter : public QWidget {
  public:
    int paints = 0;

  protected:
    bool event(QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++paints;
        }
        return QWidget::event(event);
    }
};

class Pacer : public ::testing::Test {
  protected:
    void SetUp() override {
        widget_.resize(40, 40);
        widget_.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget_));
        QCoreApplication::processEvents();
        widget_.paints = 0;
    }

    // A repaint is pending, and the clock shows `at` when the pacer is asked.
    int PaintsAfterStepAt(milliseconds at) {
        widget_.update();
        now_ = at;
        const int before = widget_.paints;
        pacer_.Step();
        return widget_.paints - before;
    }

    PaintCounter widget_;
    milliseconds now_{1000};
    int brought_up_to_date_ = 0;
    PaintPacer pacer_{[this] { ++brought_up_to_date_; }, [this] { return now_; }};
};

TEST_F(Pacer, LetsPaintsThroughAtMostEvery30Ms) {
    EXPECT_EQ(PaintsAfterStepAt(milliseconds(1000)), 0) << "not right at the start";
    EXPECT_EQ(PaintsAfterStepAt(milliseconds(1029)), 0);
    EXPECT_EQ(brought_up_to_date_, 0);
    EXPECT_EQ(PaintsAfterStepAt(milliseconds(1030)), 1);
    EXPECT_EQ(brought_up_to_date_, 1) << "the window is brought up to date before each paint";
    // The interval starts anew from the last paint, not from the start.
    EXPECT_EQ(PaintsAfterStepAt(milliseconds(1045)), 0);
    EXPECT_EQ(PaintsAfterStepAt(milliseconds(1059)), 0);
    EXPECT_EQ(PaintsAfterStepAt(milliseconds(1060)), 1);
    // A long piece of work is followed by a paint at once.
    EXPECT_EQ(PaintsAfterStepAt(milliseconds(5000)), 1);
    EXPECT_EQ(brought_up_to_date_, 3);
}

}  // namespace
