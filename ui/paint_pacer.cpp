#include "paint_pacer.h"

#include <QCoreApplication>

namespace {

std::chrono::milliseconds SteadyNow() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
}

}  // namespace

PaintPacer::PaintPacer(Clock clock)
    : clock_(clock ? std::move(clock) : SteadyNow), last_(clock_()) {}

void PaintPacer::Step() {
    if (clock_() - last_ < kInterval) {
        return;
    }
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // Painting itself takes time; the next interval starts after it.
    last_ = clock_();
}
