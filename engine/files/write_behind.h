#pragma once

#include <atomic>
#include <cstdint>

#include "base/byte_buffer.h"
#include "files/piece_hand_off.h"

namespace quorvex {

// Writes the buffers handed to it to a file, in order, on a thread of its own, so that the
// next piece is read and replaced while the last one is written (see PieceHandOff).
class WriteBehind {
  public:
    WriteBehind(int fd, std::uint64_t offset);

    // Takes the bytes of `buffer` for writing and leaves an empty buffer in its place.
    // Returns false once a write has failed.
    bool Push(ByteBuffer& buffer) { return hand_off_.Put(buffer); }
    // Waits until everything handed over is written; false when a write failed.
    bool Drain() { return hand_off_.Drain(); }
    // Bytes written so far; after Drain, all of them.
    std::uint64_t Written() const { return written_.load(); }
    // Why the failed write failed (an errno value).
    int Error() { return hand_off_.Error(); }

  private:
    // The thread's work.
    void WritePieces();

    const int fd_;
    const std::uint64_t start_;
    std::atomic<std::uint64_t> written_{0};
    PieceHandOff hand_off_;
    HandOffThread thread_;  // last: started once the rest is set, ended first
};

}  // namespace quorvex
