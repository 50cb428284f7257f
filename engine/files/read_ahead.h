#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "base/byte_buffer.h"

namespace quorvex {

// Reads a file's pieces ahead, in order, on a thread of its own, so that the next piece is
// read while the last one is replaced and converted. At most two pieces wait; buffers are
// handed back and forth, so nothing is copied. Each buffer is placed as its bytes stand in
// the file, with `room_before` bytes of room in front.
class ReadAhead {
  public:
    ReadAhead(int fd, std::uint64_t from, std::uint64_t end, std::size_t piece_size,
              std::size_t room_before);
    ~ReadAhead();
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    // Puts the next piece into `piece`, taking its old buffer for reuse. Only for a piece
    // before the end: false when reading it failed, with `error` set (an errno value, 0
    // when the file ended before its size).
    bool Next(ByteBuffer& piece, int& error);
    // The size of the pieces it reads.
    std::size_t PieceSize() const { return piece_size_; }

  private:
    // The thread's work; memory running out on it fails the reading with ENOMEM, which the
    // reader is told as any other failure.
    void ReadPieces();
    void ReadUntilDone();

    const int fd_;
    const std::uint64_t end_;
    const std::size_t piece_size_;
    const std::size_t room_before_;
    std::uint64_t offset_;  // of the next piece the thread reads
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<ByteBuffer> ready_;
    std::vector<ByteBuffer> spare_;
    bool stopping_ = false;
    bool failed_ = false;
    int error_ = 0;
    std::thread thread_;
};

}  // namespace quorvex
