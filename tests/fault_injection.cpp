#include "fault_injection.h"

#include <fcntl.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <mutex>
#include <optional>
#include <set>

namespace quorvex::testing {
namespace {

struct State {
    std::mutex mutex;
    Limits limits;
    std::optional<Fault> fault;
    bool fired = false;
    std::array<std::vector<Role>, kCallKinds> roles;
    std::set<int> outputs;
};

State* g_state = nullptr;

Role RoleOf(int fd) {
    return g_state->outputs.count(fd) ? Role::Output : Role::Source;
}

// Counts the call; returns the error it must fail with, or nothing.
std::optional<int> Hit(Call call, Role role) {
    std::function<void()> meanwhile;
    {
        std::lock_guard lock(g_state->mutex);
        std::vector<Role>& roles = g_state->roles[static_cast<int>(call)];
        const int nth = static_cast<int>(roles.size());
        roles.push_back(role);
        const std::optional<Fault>& fault = g_state->fault;
        if (!fault || fault->call != call || fault->nth != nth) {
            return std::nullopt;
        }
        g_state->fired = true;
        if (!fault->meanwhile) {
            return fault->error;
        }
        meanwhile = fault->meanwhile;
    }
    meanwhile();
    return std::nullopt;
}

std::optional<int> Hit(Call call, int fd) {
    Role role;
    {
        std::lock_guard lock(g_state->mutex);
        role = RoleOf(fd);
    }
    return Hit(call, role);
}

void AddOutput(int fd) {
    if (fd >= 0) {
        std::lock_guard lock(g_state->mutex);
        g_state->outputs.insert(fd);
    }
}

const SystemCalls& Real() {
    return RealSystemCalls();
}

template <class Result>
Result Fail(int error) {
    errno = error;
    return static_cast<Result>(-1);
}

// A transfer cut to half its size (at least one byte) when the fault is a short count.
std::size_t Transferred(std::optional<int> error, std::size_t size) {
    return error == kShortCount && size > 1 ? size / 2 : size;
}

SystemCalls InjectingCalls() {
    SystemCalls calls = Real();
    calls.open = [](const char* path, int flags, mode_t mode) {
        const bool output = (flags & O_TMPFILE) == O_TMPFILE;
        if (output && g_state->limits.no_unnamed_files) {
            return Fail<int>(EOPNOTSUPP);
        }
        if (auto error = Hit(Call::Open, output ? Role::Output : Role::Source)) {
            return Fail<int>(*error);
        }
        const int fd = Real().open(path, flags, mode);
        if (output) {
            AddOutput(fd);
        }
        return fd;
    };
    calls.mkostemp = [](char* name, int flags) {
        if (auto error = Hit(Call::Mkostemp, Role::Output)) {
            return Fail<int>(*error);
        }
        const int fd = Real().mkostemp(name, flags);
        AddOutput(fd);
        return fd;
    };
    calls.close = [](int fd) {
        const auto error = Hit(Call::Close, fd);
        {
            std::lock_guard lock(g_state->mutex);
            g_state->outputs.erase(fd);
        }
        const int result = Real().close(fd);
        return error ? Fail<int>(*error) : result;
    };
    calls.pread = [](int fd, void* buffer, std::size_t size, off_t offset) {
        const auto error = Hit(Call::Pread, fd);
        if (error && *error != kShortCount) {
            return Fail<ssize_t>(*error);
        }
        return Real().pread(fd, buffer, Transferred(error, size), offset);
    };
    calls.pwrite = [](int fd, const void* buffer, std::size_t size, off_t offset) {
        const auto error = Hit(Call::Pwrite, fd);
        if (error && *error != kShortCount) {
            return Fail<ssize_t>(*error);
        }
        return Real().pwrite(fd, buffer, Transferred(error, size), offset);
    };
    calls.link = [](const char* from, const char* to) {
        if (g_state->limits.no_hard_links) {
            return Fail<int>(EPERM);
        }
        if (auto error = Hit(Call::Link, Role::Other)) {
            return Fail<int>(*error);
        }
        return Real().link(from, to);
    };
#define QUORVEX_ON_DESCRIPTOR(member, kind, ...)                       \
    calls.member = [](int fd, auto... rest) {                          \
        if (auto error = Hit(Call::kind, fd)) {                        \
            return Fail<decltype(Real().member(fd, rest...))>(*error); \
        }                                                              \
        return Real().member(fd, rest...);                             \
    };
#define QUORVEX_ON_NAME(member, kind)                                   \
    calls.member = [](auto... arguments) {                              \
        if (auto error = Hit(Call::kind, Role::Other)) {                \
            return Fail<decltype(Real().member(arguments...))>(*error); \
        }                                                               \
        return Real().member(arguments...);                             \
    };
    QUORVEX_ON_DESCRIPTOR(fstat, Fstat)
    QUORVEX_ON_DESCRIPTOR(flock, Flock)
    QUORVEX_ON_DESCRIPTOR(fallocate, Fallocate)
    QUORVEX_ON_DESCRIPTOR(ftruncate, Ftruncate)
    QUORVEX_ON_DESCRIPTOR(fdatasync, Fdatasync)
    QUORVEX_ON_DESCRIPTOR(fchmod, Fchmod)
    QUORVEX_ON_DESCRIPTOR(fchown, Fchown)
    QUORVEX_ON_DESCRIPTOR(flistxattr, Flistxattr)
    QUORVEX_ON_DESCRIPTOR(fgetxattr, Fgetxattr)
    QUORVEX_ON_DESCRIPTOR(fsetxattr, Fsetxattr)
    QUORVEX_ON_DESCRIPTOR(fremovexattr, Fremovexattr)
    QUORVEX_ON_NAME(stat, Stat)
    QUORVEX_ON_NAME(lstat, Lstat)
    QUORVEX_ON_NAME(access, Access)
    QUORVEX_ON_NAME(linkat, Linkat)
    QUORVEX_ON_NAME(rename, Rename)
    QUORVEX_ON_NAME(renameat2, Renameat2)
    QUORVEX_ON_NAME(unlink, Unlink)
#undef QUORVEX_ON_DESCRIPTOR
#undef QUORVEX_ON_NAME
    return calls;
}

std::optional<ScopedSystemCalls>& Installed() {
    static std::optional<ScopedSystemCalls> installed;
    return installed;
}

}  // namespace

const char* CallName(Call call) {
    static constexpr const char* kNames[kCallKinds] = {
        "open",     "close",  "fstat",      "stat",      "lstat",     "access",
        "flock",    "pread",  "pwrite",     "fallocate", "ftruncate", "fdatasync",
        "fchmod",   "fchown", "flistxattr", "fgetxattr", "fsetxattr", "fremovexattr",
        "mkostemp", "link",   "linkat",     "rename",    "renameat2", "unlink"};
    return kNames[static_cast<int>(call)];
}

FaultInjector::FaultInjector(Limits limits, const Fault* fault) {
    g_state = new State;
    g_state->limits = limits;
    if (fault != nullptr) {
        g_state->fault = *fault;
    }
    Installed().emplace(InjectingCalls());
}

FaultInjector::~FaultInjector() {
    Installed().reset();
    delete g_state;
    g_state = nullptr;
}

bool FaultInjector::Fired() const {
    std::lock_guard lock(g_state->mutex);
    return g_state->fired;
}

std::vector<Role> FaultInjector::Roles(Call call) const {
    std::lock_guard lock(g_state->mutex);
    return g_state->roles[static_cast<int>(call)];
}

int FaultInjector::OpenOutputs() const {
    std::lock_guard lock(g_state->mutex);
    return static_cast<int>(g_state->outputs.size());
}

}  // namespace quorvex::testing
