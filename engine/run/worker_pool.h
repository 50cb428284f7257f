#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace quorvex {

// The threads of a run of several threads: each takes the next task in the order they were
// handed. A worker is started only when every worker there is has a task, so that a run of a
// few files starts a few threads, whose stacks and buffers a run under a memory limit would
// otherwise pay for at once. One is started with the pool: constructing it throws
// std::system_error when not even that one can be, and the run then stays on the caller's
// thread. Where no more threads are to be had (a process limit), the run makes do with those
// it has.
class WorkerPool {
  public:
    // At most `wanted` workers, and fewer where the process's descriptors would not do for
    // `descriptors_each` files in flight for each of them.
    WorkerPool(unsigned wanted, unsigned descriptors_each);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // Hands on a task, which must not throw. Of the caller's thread only.
    void Hand(std::function<void()> task);
    // How many workers there may be: fewer than asked once threads ran out.
    std::size_t Most() const { return most_; }
    // No more tasks come: the workers run those handed and end. Of the caller's thread only.
    void Close();
    // Closes and waits for the workers to end.
    void Join();

  private:
    void StartWorkerIfAllBusy();
    void Work();

    std::size_t most_;
    std::vector<std::thread> workers_;
    std::mutex mutex_;
    std::condition_variable queued_;  // a task, or the end
    std::deque<std::function<void()>> queue_;
    std::size_t busy_ = 0;  // tasks handed and not finished
    bool closing_ = false;
};

}  // namespace quorvex
