/*
 * Two threads share a bounded queue of filled buffers, and the emptied ones travel back as spares.
 * Both sides wait on one condition variable, so whoever changes the state wakes all waiters, and
 * each tests its own condition again. A failure or a close ends every wait, and Error() turns the
 * first failure into an errno value.
 */
#include "files/piece_hand_off.h"

#include <cerrno>
#include <new>
#include <system_error>

namespace quorvex {

bool PieceHandOff::Put(ByteBuffer& piece) {
    std::unique_lock lock(mutex_);
    // With two pieces waiting, a third Put() blocks here until Take() removes one.
    changed_.wait(lock, [this] { return waiting_.size() < kMostWaiting || failed_ || closed_; });
    if (failed_ || closed_) {
        return false;
    }
    waiting_.push_back(std::move(piece));
    piece = ByteBuffer();
    if (!spare_.empty()) {
        piece.swap(spare_.back());
        spare_.pop_back();
    }
    lock.unlock();
    changed_.notify_all();
    return true;
}

void PieceHandOff::End() {
    {
        std::lock_guard lock(mutex_);
        ended_ = true;
    }
    changed_.notify_all();
}

bool PieceHandOff::Drain() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return (waiting_.empty() && !in_hand_) || failed_ || closed_; });
    return !failed_;
}

bool PieceHandOff::Take(ByteBuffer& piece) {
    std::unique_lock lock(mutex_);
    // A first call with a fresh buffer has nothing to give back, so no useless spare is stored.
    if (in_hand_ || piece.capacity() > 0) {
        piece.clear();
        spare_.push_back(std::move(piece));
        piece = ByteBuffer();
        in_hand_ = false;
        // Drain() may be waiting for this piece to be done with, so it is woken before this side
        // starts its own wait.
        changed_.notify_all();
    }
    changed_.wait(lock, [this] { return !waiting_.empty() || ended_ || failed_ || closed_; });
    // After End() the pieces still waiting are handed out first; after a failure or a close they
    // are not.
    if (waiting_.empty() || failed_ || closed_) {
        return false;
    }
    piece = std::move(waiting_.front());
    waiting_.pop_front();
    in_hand_ = true;
    lock.unlock();
    changed_.notify_all();
    return true;
}

void PieceHandOff::Fail(int error) {
    {
        std::lock_guard lock(mutex_);
        if (!failed_) {
            failed_ = true;
            error_ = error;
        }
    }
    changed_.notify_all();
}

void PieceHandOff::Fail(std::exception_ptr thrown) {
    {
        std::lock_guard lock(mutex_);
        if (!failed_) {
            failed_ = true;
            thrown_ = std::move(thrown);
        }
    }
    changed_.notify_all();
}

void PieceHandOff::Close() {
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
    }
    changed_.notify_all();
}

int PieceHandOff::Error() {
    std::exception_ptr thrown;
    {
        std::lock_guard lock(mutex_);
        if (!thrown_) {
            return error_;
        }
        // Copied under the lock, so that the rethrow below runs without it.
        thrown = thrown_;
    }
    try {
        std::rethrow_exception(thrown);
    } catch (const std::system_error& error) {
        return error.code().value();
    } catch (const std::bad_alloc&) {
        return ENOMEM;
    } catch (...) {
        return EIO;
    }
}

HandOffThread::HandOffThread(PieceHandOff& hand_off, std::function<void()> work)
    : hand_off_(hand_off), thread_([&hand_off, work = std::move(work)] {
          try {
              work();
          } catch (...) {
              hand_off.Fail(std::current_exception());
          }
      }) {}

HandOffThread::~HandOffThread() {
    // Closing comes before joining: a thread blocked in Put() or Take() would otherwise never
    // return, and join() would hang.
    hand_off_.Close();
    thread_.join();
}

}  // namespace quorvex
