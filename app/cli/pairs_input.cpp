/*
 * Reads a whole pairs list into memory, from a named regular file or from standard input.
 * ReadPairsInput picks the descriptor and ReadAll reads it to its end; for standard input
 * AwaitInput polls before each read, so that a stop can be noticed.
 */
#include "pairs_input.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "search_pairs.h"

namespace quorvex::cli {
namespace {

// About the longest a silent input goes between two calls of `stop_wanted`.
constexpr int kPollMilliseconds = 100;

[[noreturn]] void CannotRead(const std::string& name, const std::string& why) {
    throw EBadPairs("--pairs: cannot read " + name + ": " + why);
}

// Waits until `fd` has something to read, asking `stop_wanted` between short waits.
void AwaitInput(int fd, const std::function<bool()>& stop_wanted) {
    struct pollfd wanted {
        fd, POLLIN, 0
    };
    for (;;) {
        if (stop_wanted()) {
            throw EPairsInputStopped{};
        }
        const int ready = ::poll(&wanted, 1, kPollMilliseconds);
        // A timeout or EINTR goes round to ask `stop_wanted` again. Any other error returns as if
        // input were ready, and the read that follows meets it.
        if (ready > 0 || (ready < 0 && errno != EINTR)) {
            return;
        }
    }
}

std::string ReadAll(int fd, const std::string& name, bool may_wait,
                    const std::function<bool()>& stop_wanted) {
    std::string bytes;
    char buffer[64 * 1024];
    for (;;) {
        if (may_wait) {
            AwaitInput(fd, stop_wanted);
        }
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) {
            continue;
        }
        if (got < 0) {
            CannotRead(name, std::strerror(errno));
        }
        if (got == 0) {
            return bytes;
        }
        // Checked before appending, so `bytes` never grows past the limit; exactly 16 MiB still
        // passes.
        if (bytes.size() + static_cast<std::size_t>(got) > kMaxPairsFileSize) {
            CannotRead(name, "more than " + std::to_string(kMaxPairsFileSize >> 20) + " MiB");
        }
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
}

}  // namespace

std::string ReadPairsInput(const std::string& name, const std::function<bool()>& stop_wanted) {
    if (name == "-") {
        return ReadAll(STDIN_FILENO, "standard input", true, stop_wanted);
    }
    // O_NONBLOCK keeps the open from waiting for a fifo's writer, and O_NOCTTY keeps a terminal
    // from becoming the controlling one.
    const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        CannotRead(name, std::strerror(errno));
    }
    struct stat status {};
    // Asked of the open descriptor, so the answer holds for the very file that is read. A failed
    // fstat counts as not regular.
    const bool regular = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
    try {
        if (!regular) {
            CannotRead(name, "not a regular file");
        }
        std::string bytes = ReadAll(fd, name, false, stop_wanted);
        ::close(fd);
        return bytes;
    } catch (...) {
        ::close(fd);
        throw;
    }
}

}  // namespace quorvex::cli
