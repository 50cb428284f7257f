/*
 * Puts a pipe in place of descriptor 2 and lets a detached thread forward what comes through it.
 * One duplicate of the original is kept for End to put back, another belongs to the thread. The
 * thread may outlive the object, so it works on copies and touches no member.
 */
#include "stderr_filter.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <system_error>

namespace {

// A write may take only part, so the rest is tried again; on an error other than EINTR the rest is
// given up without telling the caller.
void WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

}  // namespace

// The thread gets a copy of the original of its own: helper processes may hold the pipe
// open past the filter's end, and the detached thread forwards until they let go.
StderrFilter::StderrFilter(Drop drop) : drop_(std::move(drop)) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        return;
    }
    std::fflush(stderr);
    // The 3 is the lowest number allowed, which keeps the copy off descriptors 0 to 2 even if one
    // is closed.
    const int original = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    const int to = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    bool forwarding = false;
    if (original >= 0 && to >= 0) {
        try {
            std::thread([from = ends[0], to, drop = drop_] { Forward(from, to, drop); }).detach();
            forwarding = true;
        } catch (const std::system_error&) {
        }
    }
    // Standard error itself stays inheritable, as it was.
    if (!forwarding || ::dup2(ends[1], STDERR_FILENO) < 0) {
        // Once the thread runs, it closes `to` and the read end itself; -1 skips them here.
        for (int fd : {original, forwarding ? -1 : to, forwarding ? -1 : ends[0]}) {
            if (fd >= 0) {
                ::close(fd);
            }
        }
        ::close(ends[1]);  // a forwarding thread sees the end and stops
        return;
    }
    ::close(ends[1]);
    original_ = original;
}

StderrFilter::~StderrFilter() {
    End();
}

void StderrFilter::End() {
    // Also true after an earlier End, so the destructor may follow it.
    if (original_ < 0) {
        return;
    }
    std::fflush(stderr);
    ::dup2(original_, STDERR_FILENO);
    ::close(original_);
    original_ = -1;
}

void StderrFilter::Forward(int from, int to, const Drop& drop) {
    std::string pending;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(from, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        pending.append(buffer, static_cast<std::size_t>(got));
        std::size_t start = 0;
        for (std::size_t end; (end = pending.find('\n', start)) != std::string::npos;
             start = end + 1) {
            // The line keeps its newline: from "ab\ncd", drop sees the three bytes "ab\n" while
            // "cd" waits for more input.
            const std::string_view line(pending.data() + start, end + 1 - start);
            if (!drop(line)) {
                WriteAll(to, line);
            }
        }
        pending.erase(0, start);
    }
    // A last piece without a newline is forwarded without asking drop.
    WriteAll(to, pending);
    ::close(from);
    ::close(to);
}
