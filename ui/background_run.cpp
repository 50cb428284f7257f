#include "background_run.h"

#include <QEventLoop>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <thread>

#include "run_relay.h"

namespace {

// Often enough that rows follow the run smoothly, seldom enough that a run of many small
// files does not spend its time redrawing the list.
constexpr std::chrono::milliseconds kHandOnEvery{30};

}  // namespace

std::exception_ptr RunInBackground(const std::function<void()>& work, RunRelay& relay,
                                   const std::function<void()>& caught_up) {
    const auto hand_on = [&] {
        relay.HandOn();
        caught_up();
    };
    QEventLoop loop;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, &loop, hand_on);
    timer.start(kHandOnEvery);

    std::atomic<bool> ended{false};
    std::exception_ptr failure;
    std::thread runner([&] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
        ended.store(true);
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    if (!ended.load()) {
        // Every event loop ends when the application quits, this one too.
        relay.AskToStop();
    }
    runner.join();
    timer.stop();
    hand_on();
    return failure;
}

std::exception_ptr RunAside(const std::function<void()>& work, std::atomic<bool>& stop) {
    QEventLoop loop;
    std::atomic<bool> ended{false};
    std::exception_ptr failure;
    std::thread runner([&] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
        ended.store(true);
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    if (!ended.load()) {
        stop.store(true);
    }
    runner.join();
    return failure;
}
