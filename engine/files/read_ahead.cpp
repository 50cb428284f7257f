#include "files/read_ahead.h"

#include <algorithm>
#include <cerrno>
#include <new>

#include "files/file_io.h"

namespace quorvex {
namespace {

constexpr std::size_t kMostWaiting = 2;

}  // namespace

ReadAhead::ReadAhead(int fd, std::uint64_t from, std::uint64_t end, std::size_t piece_size,
                     std::size_t room_before)
    : fd_(fd),
      end_(end),
      piece_size_(piece_size),
      room_before_(room_before),
      offset_(from),
      thread_([this] { ReadPieces(); }) {}

ReadAhead::~ReadAhead() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

bool ReadAhead::Next(ByteBuffer& piece, int& error) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !ready_.empty() || failed_ || offset_ == end_; });
    if (ready_.empty()) {
        error = error_;
        return false;
    }
    spare_.push_back(std::move(piece));
    piece = std::move(ready_.front());
    ready_.pop_front();
    lock.unlock();
    changed_.notify_all();
    return true;
}

void ReadAhead::ReadPieces() {
    try {
        ReadUntilDone();
    } catch (const std::bad_alloc&) {
        {
            std::lock_guard lock(mutex_);
            failed_ = true;
            error_ = ENOMEM;
        }
        changed_.notify_all();
    }
}

void ReadAhead::ReadUntilDone() {
    std::unique_lock lock(mutex_);
    while (offset_ < end_ && !failed_) {
        changed_.wait(lock, [this] { return ready_.size() < kMostWaiting || stopping_; });
        if (stopping_) {
            return;
        }
        ByteBuffer piece;
        if (!spare_.empty()) {
            piece = std::move(spare_.back());
            spare_.pop_back();
        }
        const std::uint64_t at = offset_;
        const auto length =
            static_cast<std::size_t>(std::min<std::uint64_t>(piece_size_, end_ - at));
        lock.unlock();
        piece.Place(at, room_before_);
        piece.resize(length);
        const bool read = ReadExactlyAt(fd_, piece.data(), length, static_cast<off_t>(at));
        const int error = read ? 0 : errno;
        lock.lock();
        if (read) {
            ready_.push_back(std::move(piece));
            offset_ = at + length;
        } else {
            failed_ = true;
            error_ = error;
        }
        changed_.notify_all();
    }
}

}  // namespace quorvex
