#include "files/backup.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "base/stream_errors.h"
#include "files/file_io.h"
#include "files/file_metadata.h"
#include "files/system_calls.h"

namespace quorvex {
namespace {

// linkat() fails on a name that exists, as the backup demands; these errors say only that
// the file system has no hard links.
bool HasNoHardLinks(int error) {
    return error == EPERM || error == EOPNOTSUPP || error == ENOSYS || error == EMLINK;
}

bool IsEarlierBackup(const FileLocation& location) {
    struct stat status {};
    return Sys().fstatat(location.Folder(), location.BackupName().c_str(), &status,
                         AT_SYMLINK_NOFOLLOW) == 0 &&
           S_ISREG(status.st_mode);
}

// copy_file_range() lets the file system share or copy the blocks itself; where it cannot
// (another file system, no support), the bytes go through memory.
bool CopyContent(int from_fd, int to_fd, std::uint64_t size) {
    off_t from = 0;
    off_t to = 0;
    while (static_cast<std::uint64_t>(from) < size) {
        const ssize_t copied = Sys().copy_file_range(from_fd, &from, to_fd, &to,
                                                     static_cast<std::size_t>(size - from), 0);
        if (copied > 0) {
            continue;
        }
        if (copied < 0 && errno == EINTR) {
            continue;
        }
        if (copied == 0 || errno == EXDEV || errno == ENOSYS || errno == EOPNOTSUPP ||
            errno == EINVAL) {
            break;
        }
        return false;
    }
    std::string buffer;
    while (static_cast<std::uint64_t>(from) < size) {
        buffer.resize(static_cast<std::size_t>(std::min<std::uint64_t>(size - from, 1 << 20)));
        if (!ReadExactlyAt(from_fd, buffer.data(), buffer.size(), from)) {
            if (errno == 0) {
                errno = EIO;  // the file ended before its size
            }
            return false;
        }
        if (!WriteAllAt(to_fd, buffer, to)) {
            return false;
        }
        from += static_cast<off_t>(buffer.size());
        to += static_cast<off_t>(buffer.size());
    }
    return true;
}

// A second file with the old content and metadata, complete on disk before the old file is
// replaced. Throws EFCreateError naming the backup (or returns false when the name is taken).
bool CopyToBackup(const FileLocation& location, int fd, const struct stat& status) {
    const std::string backup_path = location.PathOf(location.BackupName());
    UniqueFd copy(Sys().openat(location.Folder(), location.BackupName().c_str(),
                               O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!copy.valid()) {
        if (errno == EEXIST) {
            return false;
        }
        throw CreateError(backup_path, errno);
    }
    // Nothing of a copy that is not complete on disk stays.
    const auto discard = [&] {
        copy.Close();
        Sys().unlinkat(location.Folder(), location.BackupName().c_str(), 0);
    };
    try {
        if (!CopyContent(fd, copy.get(), static_cast<std::uint64_t>(status.st_size)) ||
            Sys().fdatasync(copy.get()) != 0) {
            throw CreateError(backup_path, errno);
        }
        CopyMetadata(fd, status, copy.get(), backup_path);
        if (!copy.Close()) {
            throw CreateError(backup_path, errno);
        }
    } catch (...) {
        discard();
        throw;
    }
    return true;
}

}  // namespace

Backup KeepBackup(const FileLocation& location, int fd, const struct stat& status) {
    const int folder = location.Folder();
    if (Sys().linkat(folder, location.Name().c_str(), folder, location.BackupName().c_str(), 0) ==
        0) {
        return Backup::Linked;
    }
    int error = errno;
    if (HasNoHardLinks(error)) {
        if (CopyToBackup(location, fd, status)) {
            return Backup::Copied;
        }
        error = EEXIST;
    }
    if (error == EEXIST && IsEarlierBackup(location)) {
        return Backup::None;
    }
    throw CreateError(location.PathOf(location.BackupName()), error);
}

bool UndoBackup(const FileLocation& location, Backup backup) {
    if (backup == Backup::None) {
        return true;
    }
    return Sys().unlinkat(location.Folder(), location.BackupName().c_str(), 0) == 0;
}

}  // namespace quorvex
