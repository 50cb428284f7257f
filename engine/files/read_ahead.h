#pragma once

#include <cstdint>

#include "base/byte_buffer.h"
#include "files/piece_hand_off.h"

namespace quorvex {

// Reads a file's pieces ahead, in order, on a thread of its own, so that the next piece is
// read while the last one is replaced and converted (see PieceHandOff). Each buffer is placed
// as its bytes stand in the file, with `room_before` bytes of room in front.
class ReadAhead {
  public:
    ReadAhead(int fd, std::uint64_t from, std::uint64_t end, std::size_t piece_size,
              std::size_t room_before);

    // Puts the next piece into `piece`, taking its old buffer for reuse. Only for a piece
    // before the end: false when reading it failed, with `error` set (an errno value, 0
    // when the file ended before its size).
    bool Next(ByteBuffer& piece, int& error);
    // The size of the pieces it reads.
    std::size_t PieceSize() const { return piece_size_; }

  private:
    // The thread's work.
    void ReadPieces();

    const int fd_;
    const std::uint64_t from_;
    const std::uint64_t end_;
    const std::size_t piece_size_;
    const std::size_t room_before_;
    PieceHandOff hand_off_;
    HandOffThread thread_;  // last: started once the rest is set, ended first
};

}  // namespace quorvex
