#include "replaceable_entry.h"

#include <fcntl.h>
#include <linux/capability.h>
#include <linux/fs.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

#include "stream_errors.h"
#include "system_calls.h"
#include "unique_fd.h"

namespace quorvex {
namespace {

bool MayActForAnyOwner() {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    if (::syscall(SYS_capget, &header, data) != 0) {
        return ::geteuid() == 0;
    }
    return (data[CAP_TO_INDEX(CAP_FOWNER)].effective & CAP_TO_MASK(CAP_FOWNER)) != 0;
}

bool NameIsFixed(int fd) {
    int flags = 0;
    return Sys().get_inode_flags(fd, &flags) == 0 &&
           (flags & (FS_APPEND_FL | FS_IMMUTABLE_FL)) != 0;
}

// The folder's flags need a descriptor that can be read, which a folder the user may only
// search cannot give; its flags are then unknown.
bool FolderIsFixed(int folder) {
    UniqueFd readable(
        Sys().openat(folder, ".", O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC, 0));
    return readable.valid() && NameIsFixed(readable.get());
}

}  // namespace

void RefuseUnlessReplaceable(const FileLocation& location, int fd, const struct stat& status) {
    struct stat folder {};
    if (Sys().fstat(location.Folder(), &folder) != 0) {
        throw CreateError(location.Listed(), errno);
    }
    const uid_t user = ::geteuid();
    const bool sticky_refuses = (folder.st_mode & S_ISVTX) != 0 && user != status.st_uid &&
                                user != folder.st_uid && !MayActForAnyOwner();
    if (sticky_refuses || NameIsFixed(fd) || FolderIsFixed(location.Folder())) {
        throw CreateError(location.Listed(), EPERM);
    }
}

}  // namespace quorvex
