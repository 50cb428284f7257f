/*
 * Throws EPERM, naming the file as listed, when its name in the folder could not be given to
 * another file. It reads the status of the folder and of the open file through their descriptors,
 * then weighs the sticky bit, ownership and the append-only and immutable attributes.
 */
#include "replaceable_entry.h"

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

#include "stream_errors.h"
#include "system_calls.h"

namespace quorvex {
namespace {

bool MayActForAnyOwner() {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    // Pid 0 in the header asks about the calling thread. Should the call fail, effective user 0
    // stands in for the capability.
    if (::syscall(SYS_capget, &header, data) != 0) {
        return ::geteuid() == 0;
    }
    return (data[CAP_TO_INDEX(CAP_FOWNER)].effective & CAP_TO_MASK(CAP_FOWNER)) != 0;
}

// Whether the file system says the file is append-only or immutable; a file system that
// does not report these attributes leaves them unset.
bool NameIsFixed(const struct statx& status) {
    constexpr std::uint64_t kFixed = STATX_ATTR_APPEND | STATX_ATTR_IMMUTABLE;
    return (status.stx_attributes_mask & status.stx_attributes & kFixed) != 0;
}

struct statx StatusOf(int fd, const std::string& listed) {
    struct statx status {};
    // The empty path with AT_EMPTY_PATH examines what the descriptor refers to, so no name is
    // looked up again.
    if (Sys().statx(fd, "", AT_EMPTY_PATH, STATX_MODE | STATX_UID, &status) != 0) {
        throw CreateError(listed, errno);
    }
    return status;
}

}  // namespace

void RefuseUnlessReplaceable(const FileLocation& location, int fd, const struct stat& status) {
    const struct statx folder = StatusOf(location.Folder(), location.Listed());
    const struct statx file = StatusOf(fd, location.Listed());
    const uid_t user = ::geteuid();
    // In a sticky folder only the file's owner, the folder's owner or a holder of CAP_FOWNER may
    // rename or remove an entry: user 1001 is refused for a file of user 1000 in a folder of user
    // 0. The capability is asked for last, only when neither owner matches.
    const bool sticky_refuses = (folder.stx_mode & S_ISVTX) != 0 && user != status.st_uid &&
                                user != folder.stx_uid && !MayActForAnyOwner();
    if (sticky_refuses || NameIsFixed(file) || NameIsFixed(folder)) {
        throw CreateError(location.Listed(), EPERM);
    }
}

}  // namespace quorvex
