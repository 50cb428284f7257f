#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "files/system_calls.h"

namespace quorvex::testing {

// The system calls a conversion makes, as the fault injector counts them.
enum class Call {
    Open,
    Openat,
    Close,
    Fstat,
    Fstatat,
    Lstat,
    Realpath,
    Faccessat,
    Flock,
    Statx,
    Pread,
    Pwrite,
    CopyFileRange,
    Fallocate,
    Ftruncate,
    Fdatasync,
    Fchmod,
    Fchown,
    Flistxattr,
    Fgetxattr,
    Fsetxattr,
    Fremovexattr,
    Linkat,
    Renameat2,
    Unlinkat,
    Dup,
};
constexpr int kCallKinds = static_cast<int>(Call::Dup) + 1;
const char* CallName(Call call);

// An error for a read or write that moves fewer bytes than asked instead of failing.
constexpr int kShortCount = 0;

// Which file a call was about, where that decides what its failure must lead to.
enum class Role {
    Source,  // the file being converted
    Output,  // the new content, not yet in place
    Backup,  // the backup: its link, or its copy where there are no hard links
    Other,
    Guard,  // the new content's second descriptor, which holds its lock
};

// For the test framework's messages.
void PrintTo(Role role, std::ostream* out);

// One call as it was made.
struct CallMade {
    Call call;
    Role role;
};

struct Fault {
    Call call;
    int nth;    // counted from 0 among the calls of that kind
    int error;  // an errno value or kShortCount
    // When set, the call is not failed: this runs first (say, another process touching
    // the file at that moment), then the call is made.
    std::function<void()> meanwhile;
};

// What the file system under test lacks, for every call.
struct Limits {
    bool no_unnamed_files = false;  // open(O_TMPFILE) says EOPNOTSUPP
    bool no_hard_links = false;     // linkat() of the file's name says EPERM
    bool no_locks = false;          // flock() says ENOLCK, as some network file systems do
};

// Replaces the system calls while it lives: counts every call by kind and role, and makes
// the one the fault names fail with its error (or come up short) without doing anything.
// A failing close() still releases its descriptor, as the kernel's does.
class FaultInjector {
  public:
    // `also`, when given, is a second fault of the `meanwhile` kind: something another
    // process does at that call of every run, whatever fault the run is made to meet.
    explicit FaultInjector(Limits limits, const Fault* fault = nullptr,
                           const Fault* also = nullptr);
    ~FaultInjector();
    FaultInjector(const FaultInjector&) = delete;
    FaultInjector& operator=(const FaultInjector&) = delete;

    bool Fired() const;
    // The role of each call of this kind so far, in order.
    std::vector<Role> Roles(Call call) const;
    // Every call so far, in the order made.
    std::vector<CallMade> Sequence() const;
    // Descriptors of new content still open.
    int OpenOutputs() const;
};

}  // namespace quorvex::testing
