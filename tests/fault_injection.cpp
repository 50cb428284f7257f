/*
 * Puts a recording layer between the tested code and the operating system, which can make one
 * chosen call fail, fall short or run a callback. FaultInjector fills a global State and installs
 * a table of system calls; each replaced call works out which file it concerns, reports to Hit,
 * and then either returns the error or goes on to the real call. Roles are guessed when a file is
 * opened and remembered by descriptor until it is closed. As the state is one global pointer, two
 * injectors must not exist at the same time.
 */
#include "fault_injection.h"

#include <fcntl.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <mutex>
#include <optional>
#include <set>
#include <string_view>

namespace quorvex::testing {
namespace {

// The mutex guards what changes while calls are running. The limits are read without it, which
// works because they are set before the calls are installed and not changed afterwards.
struct State {
    std::mutex mutex;
    Limits limits;
    std::optional<Fault> fault;
    // A second trigger of which only the callback is used: its error is ignored and it does not
    // set fired.
    std::optional<Fault> also;
    bool fired = false;
    // One list for each kind of call. Its length is the number of such calls so far, and thus the
    // index of the next one.
    std::array<std::vector<Role>, kCallKinds> roles;
    std::vector<CallMade> sequence;
    // Open descriptors by role. A descriptor found in none of the three sets counts as the source.
    std::set<int> outputs;
    std::set<int> backups;
    std::set<int> others;
};

State* g_state = nullptr;

// The caller must hold the mutex. Guard is never returned: descriptors opened in that role are
// kept among the others, so later calls on them are recorded as Other.
Role RoleOf(int fd) {
    if (g_state->outputs.count(fd)) {
        return Role::Output;
    }
    if (g_state->backups.count(fd)) {
        return Role::Backup;
    }
    return g_state->others.count(fd) ? Role::Other : Role::Source;
}

// Counts the call; returns the error it must fail with, or nothing.
std::optional<int> Hit(Call call, Role role) {
    // The callback is copied here and run after the lock is released. It may make system calls
    // that come back through Hit, and locking this mutex twice in one thread would hang.
    std::function<void()> meanwhile;
    {
        std::lock_guard lock(g_state->mutex);
        std::vector<Role>& roles = g_state->roles[static_cast<int>(call)];
        // Taken before the call is added, so counting starts at zero: the third pread finds two
        // entries and matches a fault whose nth is 2.
        const int nth = static_cast<int>(roles.size());
        roles.push_back(role);
        g_state->sequence.push_back({call, role});
        const std::optional<Fault>& also = g_state->also;
        if (also && also->call == call && also->nth == nth) {
            meanwhile = also->meanwhile;
        }
        const std::optional<Fault>& fault = g_state->fault;
        // Without a match here, only a callback from the second trigger keeps the function going.
        // A matching fault with no callback of its own returns its error at once, and a callback
        // picked up above is then dropped.
        if (!fault || fault->call != call || fault->nth != nth) {
            if (!meanwhile) {
                return std::nullopt;
            }
        } else if (!fault->meanwhile) {
            g_state->fired = true;
            return fault->error;
        } else {
            g_state->fired = true;
            // Replaces the second trigger's callback if both name the same call.
            meanwhile = fault->meanwhile;
        }
    }
    // A callback stands in place of an error: the real call still follows and meets whatever the
    // callback changed.
    meanwhile();
    return std::nullopt;
}

std::optional<int> Hit(Call call, int fd) {
    Role role;
    {
        // This lock must end before the other Hit is called, as that one takes the same mutex
        // again.
        std::lock_guard lock(g_state->mutex);
        role = RoleOf(fd);
    }
    return Hit(call, role);
}

void Add(std::set<int> State::*kind, int fd) {
    // A failed open gives -1, which must not be remembered as a descriptor.
    if (fd >= 0) {
        std::lock_guard lock(g_state->mutex);
        (g_state->*kind).insert(fd);
    }
}

bool IsTemporaryName(const char* name) {
    return std::string_view(name).starts_with(".quorvex-");
}

// Which file an openat() is about, by what it asks for.
Role RoleOfOpen(const char* name, int flags) {
    if (std::string_view(name).starts_with("/proc/self/fd/")) {
        return Role::Guard;
    }
    // O_TMPFILE contains the bit of O_DIRECTORY, so the whole mask has to be compared; a plain
    // non-zero test would also accept an ordinary folder. Temporary names are tested before
    // O_CREAT, because a named temporary file created with that flag would otherwise pass for a
    // backup.
    if ((flags & O_TMPFILE) == O_TMPFILE || IsTemporaryName(name)) {
        return Role::Output;
    }
    if (flags & O_CREAT) {
        return Role::Backup;
    }
    return flags & O_DIRECTORY ? Role::Other : Role::Source;
}

const SystemCalls& Real() {
    return RealSystemCalls();
}

// Fails as a system call does, with errno set and -1 returned in the call's own result type.
template <class Result>
Result Fail(int error) {
    errno = error;
    return static_cast<Result>(-1);
}

// A transfer cut to half its size (at least one byte) when the fault is a short count.
std::size_t Transferred(std::optional<int> error, std::size_t size) {
    // An empty error compares unequal to kShortCount and leaves the size alone. With a short count
    // 7 becomes 3, and 1 stays 1, since a transfer of zero bytes would look like the end of the
    // file.
    return error == kShortCount && size > 1 ? size / 2 : size;
}

SystemCalls InjectingCalls() {
    // Starts from the real table, so a member not replaced below still works but is neither
    // counted nor able to fail.
    SystemCalls calls = Real();
    calls.open = [](const char* path, int flags, mode_t mode) {
        if (auto error = Hit(Call::Open, Role::Other)) {
            return Fail<int>(*error);
        }
        const int fd = Real().open(path, flags, mode);
        Add(&State::others, fd);
        return fd;
    };
    calls.openat = [](int folder, const char* name, int flags, mode_t mode) {
        const Role role = RoleOfOpen(name, flags);
        // Refused before Hit, so the attempt is not recorded. If a named file is then tried, it
        // takes the index this call would have had.
        if ((flags & O_TMPFILE) == O_TMPFILE && g_state->limits.no_unnamed_files) {
            return Fail<int>(EOPNOTSUPP);
        }
        if (auto error = Hit(Call::Openat, role)) {
            return Fail<int>(*error);
        }
        const int fd = Real().openat(folder, name, flags, mode);
        switch (role) {
            case Role::Output:
                Add(&State::outputs, fd);
                break;
            case Role::Backup:
                Add(&State::backups, fd);
                break;
            case Role::Other:
            case Role::Guard:
                Add(&State::others, fd);
                break;
            // Not stored, because RoleOf already takes an unknown descriptor for the source.
            case Role::Source:
                break;
        }
        return fd;
    };
    calls.close = [](int fd) {
        const auto error = Hit(Call::Close, fd);
        {
            // The number is forgotten before the real close. Afterwards another thread could be
            // given the same number at once, and erasing it then would remove the role of the new
            // file.
            std::lock_guard lock(g_state->mutex);
            g_state->outputs.erase(fd);
            g_state->backups.erase(fd);
            g_state->others.erase(fd);
        }
        // The descriptor is closed even when an error is to be reported, so an injected failure
        // does not leak it.
        const int result = Real().close(fd);
        return error ? Fail<int>(*error) : result;
    };
    calls.dup = [](int fd) {
        if (auto error = Hit(Call::Dup, Role::Guard)) {
            return Fail<int>(*error);
        }
        const int copy = Real().dup(fd);
        Add(&State::others, copy);
        return copy;
    };
    calls.pread = [](int fd, void* buffer, std::size_t size, off_t offset) {
        const auto error = Hit(Call::Pread, fd);
        // A short count is not an error: the real call runs with half the size, and the caller
        // gets a true count to continue from.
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
    calls.copy_file_range = [](int from, off_t* from_offset, int to, off_t* to_offset,
                               std::size_t size, unsigned flags) {
        // Counted under the role of the file written to, not the one read from.
        const auto error = Hit(Call::CopyFileRange, to);
        if (error && *error != kShortCount) {
            return Fail<ssize_t>(*error);
        }
        return Real().copy_file_range(from, from_offset, to, to_offset, Transferred(error, size),
                                      flags);
    };
    calls.realpath = [](const char* path, char* resolved) -> char* {
        if (auto error = Hit(Call::Realpath, Role::Other)) {
            // realpath reports failure with a null pointer, so Fail with its -1 does not fit here.
            errno = *error;
            return nullptr;
        }
        return Real().realpath(path, resolved);
    };
    // The backup is linked by the file's name; the new content gets its name through
    // /proc/self/fd.
    calls.linkat = [](int from_folder, const char* from, int to_folder, const char* to, int flags) {
        // Decided by the new name alone: a target starting with the temporary prefix is the
        // output, any other is the backup. As with unnamed files, a link refused by the limit is
        // not recorded.
        const bool backup = !IsTemporaryName(to);
        if (backup && g_state->limits.no_hard_links) {
            return Fail<int>(EPERM);
        }
        if (auto error = Hit(Call::Linkat, backup ? Role::Backup : Role::Output)) {
            return Fail<int>(*error);
        }
        return Real().linkat(from_folder, from, to_folder, to, flags);
    };
// For calls whose first argument is a descriptor, which gives the role. The decltype makes the
// failing branch return the same type as the real call, as a lambda with a deduced return type
// requires.
#define QUORVEX_ON_DESCRIPTOR(member, kind, ...)                       \
    calls.member = [](int fd, auto... rest) {                          \
        if (auto error = Hit(Call::kind, fd)) {                        \
            return Fail<decltype(Real().member(fd, rest...))>(*error); \
        }                                                              \
        return Real().member(fd, rest...);                             \
    };
// For calls that work on names. There is no descriptor to look up, so the role is Other whichever
// file is meant.
#define QUORVEX_ON_NAME(member, kind)                                   \
    calls.member = [](auto... arguments) {                              \
        if (auto error = Hit(Call::kind, Role::Other)) {                \
            return Fail<decltype(Real().member(arguments...))>(*error); \
        }                                                               \
        return Real().member(arguments...);                             \
    };
    QUORVEX_ON_DESCRIPTOR(fstat, Fstat)
    calls.flock = [](int fd, int operation) {
        if (auto error = Hit(Call::Flock, fd)) {
            return Fail<int>(*error);
        }
        // Unlike the other limits this one comes after Hit, so a refused lock is still counted and
        // an injected error goes before ENOLCK.
        if (g_state->limits.no_locks) {
            return Fail<int>(ENOLCK);
        }
        return Real().flock(fd, operation);
    };
    QUORVEX_ON_DESCRIPTOR(fallocate, Fallocate)
    QUORVEX_ON_DESCRIPTOR(ftruncate, Ftruncate)
    QUORVEX_ON_DESCRIPTOR(fdatasync, Fdatasync)
    QUORVEX_ON_DESCRIPTOR(fchmod, Fchmod)
    QUORVEX_ON_DESCRIPTOR(fchown, Fchown)
    QUORVEX_ON_DESCRIPTOR(flistxattr, Flistxattr)
    QUORVEX_ON_DESCRIPTOR(fgetxattr, Fgetxattr)
    QUORVEX_ON_DESCRIPTOR(fsetxattr, Fsetxattr)
    QUORVEX_ON_DESCRIPTOR(fremovexattr, Fremovexattr)
    QUORVEX_ON_DESCRIPTOR(statx, Statx)
    QUORVEX_ON_NAME(fstatat, Fstatat)
    QUORVEX_ON_NAME(lstat, Lstat)
    QUORVEX_ON_NAME(faccessat, Faccessat)
    QUORVEX_ON_NAME(renameat2, Renameat2)
    QUORVEX_ON_NAME(unlinkat, Unlinkat)
#undef QUORVEX_ON_DESCRIPTOR
#undef QUORVEX_ON_NAME
    return calls;
}

// Holds the installed table while an injector exists and is empty otherwise.
std::optional<ScopedSystemCalls>& Installed() {
    static std::optional<ScopedSystemCalls> installed;
    return installed;
}

}  // namespace

const char* CallName(Call call) {
    // The value of the Call is the index, so the names must keep the order of the enumerators. A
    // name too few would leave a null pointer at the end.
    static constexpr const char* kNames[kCallKinds] = {
        "open",      "openat",       "close",           "fstat",      "fstatat",
        "lstat",     "realpath",     "faccessat",       "flock",      "statx",
        "pread",     "pwrite",       "copy_file_range", "fallocate",  "ftruncate",
        "fdatasync", "fchmod",       "fchown",          "flistxattr", "fgetxattr",
        "fsetxattr", "fremovexattr", "linkat",          "renameat2",  "unlinkat",
        "dup"};
    return kNames[static_cast<int>(call)];
}

void PrintTo(Role role, std::ostream* out) {
    static constexpr const char* kNames[] = {"source", "output", "backup", "other", "guard"};
    *out << kNames[static_cast<int>(role)];
}

// Both faults are copied, so the pointers need only be valid during this call; with null for both,
// calls are just recorded. The table is installed last, because its functions use g_state without
// checking it.
FaultInjector::FaultInjector(Limits limits, const Fault* fault, const Fault* also) {
    g_state = new State;
    g_state->limits = limits;
    if (fault != nullptr) {
        g_state->fault = *fault;
    }
    if (also != nullptr) {
        g_state->also = *also;
    }
    Installed().emplace(InjectingCalls());
}

FaultInjector::~FaultInjector() {
    // The reverse of the constructor: the calls are taken out before the state they use is
    // deleted.
    Installed().reset();
    delete g_state;
    g_state = nullptr;
}

// False after a run means that the fault's call was not reached, for example when nth is 5 and
// only five such calls were made. The second trigger has no effect on this.
bool FaultInjector::Fired() const {
    std::lock_guard lock(g_state->mutex);
    return g_state->fired;
}

// A copy made under the lock. The position of an entry is the nth that a Fault needs to hit that
// same call.
std::vector<Role> FaultInjector::Roles(Call call) const {
    std::lock_guard lock(g_state->mutex);
    return g_state->roles[static_cast<int>(call)];
}

std::vector<CallMade> FaultInjector::Sequence() const {
    std::lock_guard lock(g_state->mutex);
    return g_state->sequence;
}

// Output descriptors opened and not yet closed, so anything but zero after the work is done is a
// leak. Copies made by dup are kept among the others and do not count here.
int FaultInjector::OpenOutputs() const {
    std::lock_guard lock(g_state->mutex);
    return static_cast<int>(g_state->outputs.size());
}

}  // namespace quorvex::testing
