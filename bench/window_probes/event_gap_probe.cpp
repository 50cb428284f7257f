#include "event_gap_probe.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kTickMs = 5;

}  // namespace

EventGapProbe::EventGapProbe(QObject* parent) : QObject(parent) {
    if (std::getenv("QUORVEX_REPORT_EVENT_GAPS") == nullptr) {
        return;
    }
    connect(&timer_, &QTimer::timeout, this, [this] { Tick(); });
    connect(QApplication::instance(), &QCoreApplication::aboutToQuit, this, [this] { Report(); });
    timer_.start(kTickMs);
    since_last_.start();
}

void EventGapProbe::Tick() {
    const qint64 gap = since_last_.restart();
    const bool running = QApplication::overrideCursor() != nullptr;
    if (running) {
        longest_ms_ = std::max(longest_ms_, gap);
    } else if (was_running_) {
        Report();
        longest_ms_ = 0;
    }
    was_running_ = running;
}

void EventGapProbe::Report() const {
    std::fprintf(stderr, "quorvex: longest gap between event-loop turns in the run: %lld ms\n",
                 static_cast<long long>(longest_ms_));
}
