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

// Runs `work` on a thread of its own while `loop` handles the window's events, and returns
// what it threw once it has ended. Should the loop end first (every event loop ends when
// the application quits), `on_quit` asks the work to end, and it is waited for.
std::exception_ptr RunWhileLoopRuns(const std::function<void()>& work, QEventLoop& loop,
                                    const std::function<void()>& on_quit) {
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
        on_quit();
    }
    runner.join();
    return failure;
}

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

    const std::exception_ptr failure =
        RunWhileLoopRuns(work, loop, [&relay] { relay.AskToStop(); });
    timer.stop();
    hand_on();
    return failure;
}

std::exception_ptr RunAside(const std::function<void()>& work, std::atomic<bool>& stop) {
    QEventLoop loop;
    return RunWhileLoopRuns(work, loop, [&stop] { stop.store(true); });
}
