#include "files/file_io.h"

#include <unistd.h>

#include <cerrno>

#include "files/system_calls.h"

namespace quorvex {
namespace {

// Repeats a positional transfer until it is complete, stops making progress or fails.
template <class Transfer>
bool TransferAll(Transfer transfer, std::size_t size, off_t offset) {
    std::size_t done = 0;
    while (done < size) {
        ssize_t moved = transfer(done, size - done, offset + static_cast<off_t>(done));
        if (moved < 0 && errno == EINTR) {
            continue;
        }
        if (moved <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(moved);
    }
    return true;
}

}  // namespace

bool ReadExactlyAt(int fd, char* buffer, std::size_t size, off_t offset) {
    return TransferAll(
        [&](std::size_t done, std::size_t left, off_t at) {
            const ssize_t moved = Sys().pread(fd, buffer + done, left, at);
            if (moved == 0) {
                errno = 0;  // the end of the file, not a failure with a reason
            }
            return moved;
        },
        size, offset);
}

bool WriteAllAt(int fd, std::string_view data, off_t offset) {
    return TransferAll(
        [&](std::size_t done, std::size_t left, off_t at) {
            const ssize_t written = Sys().pwrite(fd, data.data() + done, left, at);
            if (written == 0) {
                errno = EIO;  // no progress and no reason given
            }
            return written;
        },
        data.size(), offset);
}

}  // namespace quorvex
