/*
 * Runs handed tasks on a growing set of threads that share one queue. Handing a task queues it and
 * counts it as busy under the mutex, then may add a thread; workers take tasks from the front
 * until the pool is closed and the queue is empty. The thread list is touched by the caller's side
 * alone, so it needs no lock.
 */
#include "run/worker_pool.h"

#include <sys/resource.h>

#include <algorithm>
#include <system_error>
#include <utility>

namespace quorvex {
namespace {

// Each file in flight holds its descriptors (its folder, the file, its new content), and
// twice as many files as workers may be in flight; the walk needs some too.
std::size_t WorkersTheDescriptorsAllow(unsigned wanted, unsigned descriptors_each) {
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
        return wanted;
    }
    constexpr rlim_t kSpare = 64;
    const rlim_t each = 2 * rlim_t{std::max(descriptors_each, 1u)};
    // Checking against the spare first keeps the unsigned subtraction from wrapping. A limit of
    // 1024 with 3 descriptors each gives 960 / 6 = 160 workers.
    const rlim_t allowed = limit.rlim_cur > kSpare ? (limit.rlim_cur - kSpare) / each : 1;
    return static_cast<std::size_t>(std::max<rlim_t>(1, std::min<rlim_t>(wanted, allowed)));
}

}  // namespace

WorkerPool::WorkerPool(unsigned wanted, unsigned descriptors_each)
    : most_(WorkersTheDescriptorsAllow(wanted, descriptors_each)) {
    workers_.reserve(most_);
    workers_.emplace_back([this] { Work(); });
}

WorkerPool::~WorkerPool() {
    Join();
}

void WorkerPool::Hand(std::function<void()> task) {
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(task));
        ++busy_;
    }
    queued_.notify_one();
    StartWorkerIfAllBusy();
}

void WorkerPool::StartWorkerIfAllBusy() {
    {
        std::lock_guard lock(mutex_);
        // Queued tasks count as busy too: with 3 workers, a fourth starts once 4 tasks are
        // unfinished.
        if (workers_.size() >= most_ || workers_.size() >= busy_) {
            return;
        }
    }
    try {
        workers_.emplace_back([this] { Work(); });
    } catch (const std::system_error&) {
        // Later calls then stop trying to start threads.
        most_ = workers_.size();
    }
}

void WorkerPool::Close() {
    {
        std::lock_guard lock(mutex_);
        closing_ = true;
    }
    queued_.notify_all();
}

void WorkerPool::Join() {
    Close();
    for (std::thread& worker : workers_) {
        // Joining twice is harmless, as when the destructor follows an explicit Join.
        if (worker.joinable()) {
            worker.join();
        }
    }
}

void WorkerPool::Work() {
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock lock(mutex_);
            queued_.wait(lock, [this] { return closing_ || !queue_.empty(); });
            // Empty here implies closing, so queued tasks still run first.
            if (queue_.empty()) {
                return;
            }
            task = std::move(queue_.front());
            queue_.pop_front();
        }
        task();
        std::lock_guard lock(mutex_);
        --busy_;
    }
}

}  // namespace quorvex
