/*
 * A 5 ms timer drives Tick(), which restarts one clock and so reads the gap since the previous
 * tick; runStarted and runFinished bracket the ticks whose gaps count towards the maximum.
 */
#include "event_gap_probe.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "tform1.h"

namespace {

constexpr int kTickMs = 5;

}  // namespace

EventGapProbe::EventGapProbe(TForm1* window) : QObject(window) {
    if (std::getenv("QUORVEX_REPORT_EVENT_GAPS") == nullptr) {
        return;
    }
    connect(&timer_, &QTimer::timeout, this, [this] { Tick(); });
    connect(window, &TForm1::runStarted, this, [this] {
        running_ = true;
        longest_ms_ = 0;
    });
    connect(window, &TForm1::runFinished, this, [this] {
        running_ = false;
        Report();
    });
    timer_.start(kTickMs);
    since_last_.start();
}

void EventGapProbe::Tick() {
    // Restarted between runs too, so a run's first gap begins at the last tick before it.
    const qint64 gap = since_last_.restart();
    if (running_) {
        longest_ms_ = std::max(longest_ms_, gap);
    }
}

void EventGapProbe::Report() const {
    std::fprintf(stderr, "quorvex: longest gap between event-loop turns in the run: %lld ms\n",
                 static_cast<long long>(longest_ms_));
}
