#include "files/write_behind.h"

#include <cerrno>
#include <new>

#include "files/file_io.h"

namespace quorvex {
namespace {

constexpr std::size_t kMostWaiting = 2;

}  // namespace

WriteBehind::WriteBehind(int fd, std::uint64_t offset)
    : fd_(fd), start_(offset), offset_(offset), thread_([this] { WriteQueued(); }) {}

WriteBehind::~WriteBehind() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

bool WriteBehind::Push(ByteBuffer& buffer) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return queue_.size() < kMostWaiting || failed_; });
    if (failed_) {
        return false;
    }
    queue_.push_back(std::move(buffer));
    if (!spare_.empty()) {
        buffer.swap(spare_.back());
        spare_.pop_back();
    }
    lock.unlock();
    changed_.notify_all();
    return true;
}

bool WriteBehind::Drain() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return (queue_.empty() && !writing_) || failed_; });
    return !failed_;
}

std::uint64_t WriteBehind::Written() {
    std::lock_guard lock(mutex_);
    return offset_ - start_;
}

int WriteBehind::Error() {
    std::lock_guard lock(mutex_);
    return error_;
}

void WriteBehind::WriteQueued() {
    try {
        WriteUntilStopped();
    } catch (const std::bad_alloc&) {
        {
            std::lock_guard lock(mutex_);
            writing_ = false;
            if (!failed_) {
                failed_ = true;
                error_ = ENOMEM;
            }
        }
        changed_.notify_all();
    }
}

void WriteBehind::WriteUntilStopped() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return !queue_.empty() || stopping_; });
        if (queue_.empty()) {
            return;
        }
        ByteBuffer buffer = std::move(queue_.front());
        queue_.pop_front();
        writing_ = true;
        const bool skip = failed_;
        const std::uint64_t at = offset_;
        lock.unlock();
        const bool written = skip || WriteAllAt(fd_, buffer.view(), static_cast<off_t>(at));
        const int error = written ? 0 : errno;
        const std::size_t size = buffer.size();
        buffer.clear();
        lock.lock();
        if (written && !skip) {
            offset_ += size;
        }
        writing_ = false;
        if (!written && !failed_) {
            failed_ = true;
            error_ = error;
        }
        spare_.push_back(std::move(buffer));
        changed_.notify_all();
    }
}

}  // namespace quorvex
