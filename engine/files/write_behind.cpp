/*
 * One thread writes handed-over buffers back to back until Take returns false or a write fails.
 */
#include "files/write_behind.h"

#include <cerrno>

#include "files/file_io.h"

namespace quorvex {

WriteBehind::WriteBehind(int fd, std::uint64_t offset)
    : fd_(fd), start_(offset), thread_(hand_off_, [this] { WritePieces(); }) {}

void WriteBehind::WritePieces() {
    ByteBuffer buffer;
    while (hand_off_.Take(buffer)) {
        const std::uint64_t at = start_ + written_.load();
        if (!WriteAllAt(fd_, buffer.view(), static_cast<off_t>(at))) {
            hand_off_.Fail(errno);
            return;
        }
        // Added only after success, as it also sets the next offset.
        written_ += buffer.size();
    }
}

}  // namespace quorvex
