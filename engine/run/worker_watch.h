#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>

#include "pump/run_observer.h"

namespace quorvex {

// How far a worker has read the file it has, for the caller's thread to tell the observer.
struct WorkerProgress {
    std::atomic<std::uint64_t> read{0};
    std::atomic<std::uint64_t> size{0};
};

// What a worker tells of the file it has, kept for the caller's thread to pass on; a worker
// never calls the run's observer. A stop is wanted once the run aborts.
class WorkerWatch final : public RunObserver {
  public:
    WorkerWatch(WorkerProgress& progress, const std::atomic<bool>& abort)
        : progress_(progress), abort_(abort) {}

    void FileProgress(std::size_t, std::uint64_t done, std::uint64_t total) override {
        progress_.size.store(total, std::memory_order_relaxed);
        progress_.read.store(done, std::memory_order_relaxed);
    }
    bool StopWanted() override { return abort_.load(std::memory_order_relaxed); }

  private:
    WorkerProgress& progress_;
    const std::atomic<bool>& abort_;
};

// How often the caller's thread, waiting for a worker's file, tells its progress and asks
// whether to stop.
inline constexpr std::chrono::milliseconds kReportEvery{20};

// Waits under `lock` until `ready()`, and every kReportEvery meanwhile tells the observer how
// far the file `index` is read and lets `stop` end the wait (it throws) when a stop is wanted.
template <class Ready, class Stop>
void WaitTellingProgress(std::unique_lock<std::mutex>& lock, std::condition_variable& changed,
                         const Ready& ready, RunObserver& observer, std::size_t index,
                         const WorkerProgress& progress, const Stop& stop) {
    while (!changed.wait_for(lock, kReportEvery, ready)) {
        lock.unlock();
        observer.FileProgress(index, progress.read.load(std::memory_order_relaxed),
                              progress.size.load(std::memory_order_relaxed));
        if (observer.StopWanted()) {
            stop();
        }
        lock.lock();
    }
}

}  // namespace quorvex
