/*
 * Lets a long run process events at intervals, measured from the end of the previous pass.
 */
#include "paint_pacer.h"

#include <QCoreApplication>

namespace {

std::chrono::milliseconds SteadyNow() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
}

}  // namespace

// last_ is read through clock_, so clock_ must stay declared before it.
PaintPacer::PaintPacer(std::function<void()> before_paint, Clock clock)
    : before_paint_(std::move(before_paint)),
      clock_(clock ? std::move(clock) : SteadyNow),
      last_(clock_()) {}

void PaintPacer::Step() {
    // With last_ at 100, a call at 129 returns and one at 130 goes on.
    if (clock_() - last_ < kInterval) {
        return;
    }
    if (before_paint_) {
        before_paint_();
    }
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // Painting itself takes time; the next interval starts after it.
    last_ = clock_();
}
