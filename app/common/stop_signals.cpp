#include "stop_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <iterator>

namespace quorvex {
namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Written by the handler, which may run on any thread and interrupt anything: only
// lock-free atomics are safe there.
static_assert(std::atomic<int>::is_always_lock_free);
std::atomic<int> caught_signal{0};
std::atomic<int> pipe_write_end{-1};
// Which of kStopSignals have the handler; set before it is installed, read by it.
bool handled[std::size(kStopSignals)] = {};

void ResetToDefault() {
    struct sigaction fallback = {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    for (std::size_t i = 0; i < std::size(kStopSignals); ++i) {
        if (handled[i]) {
            sigaction(kStopSignals[i], &fallback, nullptr);
        }
    }
}

extern "C" void OnStopSignal(int signal) {
    const int saved_errno = errno;
    int none = 0;
    caught_signal.compare_exchange_strong(none, signal);
    // The kernel has reset this signal already (SA_RESETHAND); the others follow, so that
    // whichever comes next is not merely noted again.
    ResetToDefault();
    if (const int fd = pipe_write_end.load(); fd >= 0) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t written = write(fd, &byte, 1);
    }
    errno = saved_errno;
}

void InstallHandler() {
    struct sigaction action = {};
    action.sa_handler = OnStopSignal;
    // SA_RESTART: a run blocked in a write to a slow reader carries on with that write,
    // which would otherwise fail with EINTR and lose the report of a converted file.
    action.sa_flags = SA_RESETHAND | SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (int signal : kStopSignals) {
        sigaddset(&action.sa_mask, signal);
    }
    for (std::size_t i = 0; i < std::size(kStopSignals); ++i) {
        // A signal the program was started with ignored stays ignored, as nohup and a
        // shell's background jobs expect.
        struct sigaction inherited = {};
        sigaction(kStopSignals[i], nullptr, &inherited);
        if (inherited.sa_handler != SIG_IGN) {
            handled[i] = true;
            sigaction(kStopSignals[i], &action, nullptr);
        }
    }
}

}  // namespace

void CatchStopSignals() {
    InstallHandler();
}

int CatchStopSignalsThroughPipe() {
    int ends[2];
    // Non-blocking: a handler must never wait on a full pipe, and one byte is news enough.
    if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) {
        return -1;
    }
    pipe_write_end.store(ends[1]);
    InstallHandler();
    return ends[0];
}

int CaughtStopSignal() {
    return caught_signal.load();
}

const char* StopSignalName(int signal) {
    switch (signal) {
        case SIGINT:
            return "SIGINT";
        case SIGTERM:
            return "SIGTERM";
        case SIGHUP:
            return "SIGHUP";
        default:
            return "a signal";
    }
}

int StopSignalExitCode(int signal) {
    return 128 + signal;
}

}  // namespace quorvex
