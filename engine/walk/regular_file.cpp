/*
 * Opens a name, lets its descriptor through only for a regular file, and gathers the start of an
 * open file into a string. The two functions share no state: the caller passes the descriptor from
 * one to the other.
 */
#include "walk/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "base/stream_errors.h"

namespace quorvex {
namespace {

// What opening a name listed a moment ago says when the walk has nothing to do there.
bool NothingToRead(int error) {
    return error == ENOENT || error == ELOOP || error == ENOTDIR;
}

}  // namespace

UniqueFd OpenRegularFileAt(int folder, const std::string& name, const std::string& path,
                           struct stat& status) {
    UniqueFd file(Sys().openat(folder, name.c_str(),
                               O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW, 0));
    if (!file.valid()) {
        if (NothingToRead(errno)) {
            return file;
        }
        throw OpenError(path, errno);
    }
    // Asked of the descriptor, not the name, so a name replaced after the open cannot change the
    // answer.
    if (Sys().fstat(file.get(), &status) != 0) {
        throw OpenError(path, errno);
    }
    return S_ISREG(status.st_mode) ? std::move(file) : UniqueFd();
}

std::string ReadStart(int fd, std::size_t limit, const std::string& path, std::size_t size) {
    std::string bytes;
    char buffer[64 * 1024];
    while (bytes.size() < limit) {
        const std::size_t wanted = std::min(sizeof buffer, limit - bytes.size());
        const ssize_t got = Sys().pread(fd, buffer, wanted, static_cast<off_t>(bytes.size()));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            throw ReadError(path, errno);
        }
        if (got == 0) {
            break;
        }
        bytes.append(buffer, static_cast<std::size_t>(got));
        // With limit 100 and size 10, a first read of 10 bytes ends the loop here; with the
        // default size only the limit or a read of 0 bytes does.
        if (static_cast<std::size_t>(got) < wanted && bytes.size() >= size) {
            break;
        }
    }
    return bytes;
}

}  // namespace quorvex
