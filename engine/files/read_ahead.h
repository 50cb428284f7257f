#pragma once

#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>

#include "base/byte_buffer.h"
#include "files/piece_hand_off.h"
#include "text/utf8_validation.h"

namespace quorvex {

// Reads a file's pieces ahead, in order, on a thread of its own, so that the next piece is
// read while the last one is replaced and converted (see PieceHandOff). Each buffer is placed
// as its bytes stand in the file, with `room_before` bytes of room in front.
// With `utf8_check`, the check of the content before `from`, the thread goes on checking
// each piece it reads, so that content taken as UTF-8 on trust costs the taking side nothing.
class ReadAhead {
  public:
    ReadAhead(int fd, std::uint64_t from, std::uint64_t end, std::size_t piece_size,
              std::size_t room_before, std::optional<Utf8Validator> utf8_check = std::nullopt);

    // Puts the next piece into `piece`, taking its old buffer for reuse. Only for a piece
    // before the end: false when reading it failed, with `error` set (an errno value, 0
    // when the file ended before its size).
    bool Next(ByteBuffer& piece, int& error);
    // The size of the pieces it reads.
    std::size_t PieceSize() const { return piece_size_; }
    bool ChecksUtf8() const { return checking_; }
    // With a check: where it stood after the piece Next() gave last.
    const Utf8Validator& Utf8CheckSoFar() const { return checked_; }

  private:
    // The thread's work.
    void ReadPieces();

    const int fd_;
    const std::uint64_t from_;
    const std::uint64_t end_;
    const std::size_t piece_size_;
    const std::size_t room_before_;
    const bool checking_;
    Utf8Validator check_;  // the thread's, after the last piece it read
    // Where the check stood after each piece read and not yet taken, in order.
    std::mutex checks_mutex_;
    std::deque<Utf8Validator> checks_;
    Utf8Validator checked_;  // the taking side's
    PieceHandOff hand_off_;
    HandOffThread thread_;  // last: started once the rest is set, ended first
};

}  // namespace quorvex
