#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "base/byte_buffer.h"

namespace quorvex {

// Writes the buffers handed to it to a file, in order, on a thread of its own, so that the
// next piece is read and replaced while the last one is written. At most two buffers wait;
// the buffers go back to the caller for reuse, so nothing is copied.
class WriteBehind {
  public:
    WriteBehind(int fd, std::uint64_t offset);
    ~WriteBehind();
    WriteBehind(const WriteBehind&) = delete;
    WriteBehind& operator=(const WriteBehind&) = delete;

    // Takes the bytes of `buffer` for writing and leaves an empty buffer in its place.
    // Returns false once a write has failed.
    bool Push(ByteBuffer& buffer);
    // Waits until everything handed over is written; false when a write failed.
    bool Drain();
    // Bytes written so far; after Drain, all of them.
    std::uint64_t Written();
    // Why the failed write failed (an errno value).
    int Error();

  private:
    // The thread's work; memory running out on it fails the writing with ENOMEM, which the
    // writer is told as any other failure.
    void WriteQueued();
    void WriteUntilStopped();

    const int fd_;
    const std::uint64_t start_;
    std::uint64_t offset_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<ByteBuffer> queue_;
    std::vector<ByteBuffer> spare_;
    bool writing_ = false;
    bool stopping_ = false;
    bool failed_ = false;
    int error_ = 0;
    std::thread thread_;
};

}  // namespace quorvex
