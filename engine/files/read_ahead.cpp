/*
 * A background thread reads the range from `from_` to `end_` piece by piece into the hand-off, and
 * Next() takes the pieces out in the same order. When UTF-8 is checked, a second queue carries one
 * check state per piece, so both queues must advance together.
 */
#include "files/read_ahead.h"

#include <algorithm>
#include <cerrno>

#include "files/file_io.h"

namespace quorvex {

ReadAhead::ReadAhead(int fd, std::uint64_t from, std::uint64_t end, std::size_t piece_size,
                     std::size_t room_before, std::optional<Utf8Validator> utf8_check)
    : fd_(fd),
      from_(from),
      end_(end),
      piece_size_(piece_size),
      room_before_(room_before),
      checking_(utf8_check.has_value()),
      check_(utf8_check.value_or(Utf8Validator())),
      checked_(check_),
      thread_(hand_off_, [this] { ReadPieces(); }) {}

bool ReadAhead::Next(ByteBuffer& piece, int& error) {
    if (hand_off_.Take(piece)) {
        if (checking_) {
            // Noted before the piece was put, so it is there.
            std::lock_guard lock(checks_mutex_);
            checked_ = checks_.front();
            checks_.pop_front();
        }
        return true;
    }
    error = hand_off_.Error();
    return false;
}

void ReadAhead::ReadPieces() {
    ByteBuffer piece;
    for (std::uint64_t at = from_; at < end_;) {
        // The last piece may be shorter: 10 bytes in pieces of 4 are read as 4, 4 and 2.
        const auto length =
            static_cast<std::size_t>(std::min<std::uint64_t>(piece_size_, end_ - at));
        piece.Place(at, room_before_);
        piece.resize(length);
        if (!ReadExactlyAt(fd_, piece.data(), length, static_cast<off_t>(at))) {
            hand_off_.Fail(errno);
            return;
        }
        if (checking_) {
            check_.Feed(piece.view());
            // The lock ends with this block, so it is not held while Put() waits for room.
            std::lock_guard lock(checks_mutex_);
            checks_.push_back(check_);
        }
        // The hand-off has failed or closed, so nobody will take further pieces.
        if (!hand_off_.Put(piece)) {
            return;
        }
        at += length;
    }
    hand_off_.End();
}

}  // namespace quorvex
