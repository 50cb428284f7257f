#include "files/background_close.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace quorvex {
namespace {

class Closer {
  public:
    void Add(UniqueFd fd) {
        {
            std::lock_guard lock(mutex_);
            queue_.push_back(std::move(fd));
            if (!started_) {
                // Detached and never destroyed: it may still be closing as the process ends.
                std::thread([this] { Work(); }).detach();
                started_ = true;
            }
        }
        added_.notify_one();
    }

  private:
    void Work() {
        for (;;) {
            UniqueFd fd;
            {
                std::unique_lock lock(mutex_);
                added_.wait(lock, [this] { return !queue_.empty(); });
                fd = std::move(queue_.front());
                queue_.pop_front();
            }
            fd.Close();
        }
    }

    std::mutex mutex_;
    std::condition_variable added_;
    std::deque<UniqueFd> queue_;
    bool started_ = false;
};

}  // namespace

void CloseInBackground(UniqueFd fd) {
    static Closer* const closer = new Closer;
    try {
        closer->Add(std::move(fd));
    } catch (...) {
        // No memory or no thread: the descriptor was closed here and now, as it unwound.
    }
}

}  // namespace quorvex
