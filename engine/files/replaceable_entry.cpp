/*
 * Predicts whether the kernel would refuse to rename over or remove an entry, from the status of
 * the file and of its folder. The overload taking a descriptor fetches the file's attributes and
 * passes them to the other, which decides.
 */
#include "files/replaceable_entry.h"

#include <fcntl.h>
#include <linux/capability.h>
#include <unistd.h>

#include <cerrno>

#include "base/stream_errors.h"
#include "files/capabilities.h"
#include "files/system_calls.h"

namespace quorvex {
namespace {

constexpr std::uint64_t kFixed = STATX_ATTR_APPEND | STATX_ATTR_IMMUTABLE;

// Whether the file system says the file is append-only or immutable.
bool NameIsFixed(const struct statx& status) {
    return FileAttributes{status.stx_attributes, status.stx_attributes_mask}.Has(kFixed);
}

struct statx StatusOf(int fd, const std::string& listed) {
    struct statx status {};
    // AT_EMPTY_PATH makes the call look at the descriptor itself, so no name is looked up again
    // and one opened with O_PATH will do.
    if (Sys().statx(fd, "", AT_EMPTY_PATH, STATX_MODE | STATX_UID, &status) != 0) {
        throw CreateError(listed, errno);
    }
    return status;
}

}  // namespace

void RefuseUnlessReplaceable(const FileLocation& location, int fd, const struct stat& status) {
    const struct statx file = StatusOf(fd, location.Listed());
    RefuseUnlessReplaceable(location, FileAttributes{file.stx_attributes, file.stx_attributes_mask},
                            status);
}

void RefuseUnlessReplaceable(const FileLocation& location, const FileAttributes& attributes,
                             const struct stat& status) {
    // A listed file's folder was looked at as its path was looked up, just now.
    const struct statx folder = location.FolderStatus()
                                    ? *location.FolderStatus()
                                    : StatusOf(location.Folder(), location.Listed());
    const uid_t user = EffectiveUser();
    // In a sticky folder owned by root, a file of user 1000 is refused to user 1001 without
    // CAP_FOWNER, but not to user 1000.
    const bool sticky_refuses = (folder.stx_mode & S_ISVTX) != 0 && user != status.st_uid &&
                                user != folder.stx_uid && !HasEffectiveCapability(CAP_FOWNER);
    // CAP_FOWNER lifts only the sticky rule; it does not help against these attributes.
    if (sticky_refuses || attributes.Has(kFixed) || NameIsFixed(folder)) {
        throw CreateError(location.Listed(), EPERM);
    }
}

}  // namespace quorvex
