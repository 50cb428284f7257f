#include "files/read_ahead.h"

#include <algorithm>
#include <cerrno>

#include "files/file_io.h"

namespace quorvex {

ReadAhead::ReadAhead(int fd, std::uint64_t from, std::uint64_t end, std::size_t piece_size,
                     std::size_t room_before)
    : fd_(fd),
      from_(from),
      end_(end),
      piece_size_(piece_size),
      room_before_(room_before),
      thread_(hand_off_, [this] { ReadPieces(); }) {}

bool ReadAhead::Next(ByteBuffer& piece, int& error) {
    if (hand_off_.Take(piece)) {
        return true;
    }
    error = hand_off_.Error();
    return false;
}

void ReadAhead::ReadPieces() {
    ByteBuffer piece;
    for (std::uint64_t at = from_; at < end_;) {
        const auto length =
            static_cast<std::size_t>(std::min<std::uint64_t>(piece_size_, end_ - at));
        piece.Place(at, room_before_);
        piece.resize(length);
        if (!ReadExactlyAt(fd_, piece.data(), length, static_cast<off_t>(at))) {
            hand_off_.Fail(errno);
            return;
        }
        if (!hand_off_.Put(piece)) {
            return;
        }
        at += length;
    }
    hand_off_.End();
}

}  // namespace quorvex
