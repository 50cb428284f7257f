/*
 * Keeps a file's old content under its backup name by hard link, or by rename where links are not
 * supported. KeepBackup() returns which way was taken, and UndoBackup() needs that same value:
 * with None it touches nothing, so an earlier backup survives.
 */
#include "backup.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "stream_errors.h"
#include "system_calls.h"

namespace quorvex {
namespace {

bool RenameNoReplace(const std::string& from, const std::string& to) {
    return Sys().renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0;
}

// link() fails on a name that exists, as the backup demands; these errors say only that
// the file system has no hard links.
bool HasNoHardLinks(int error) {
    return error == EPERM || error == EOPNOTSUPP || error == ENOSYS || error == EMLINK;
}

bool IsRegularFile(const std::string& path) {
    // lstat() does not follow a symbolic link, so a link to a regular file does not pass for an
    // earlier backup.
    struct stat status {};
    return Sys().lstat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

}  // namespace

std::string BackupName(const std::string& path) {
    return path + ".bak";
}

Backup KeepBackup(const std::string& path) {
    const std::string backup = BackupName(path);
    if (Sys().link(path.c_str(), backup.c_str()) == 0) {
        return Backup::Linked;
    }
    int error = errno;
    if (HasNoHardLinks(error)) {
        if (RenameNoReplace(path, backup)) {
            return Backup::Renamed;
        }
        error = errno;
    }
    // EEXIST can come from the link or from the rename after it.
    if (error == EEXIST && IsRegularFile(backup)) {
        return Backup::None;
    }
    throw CreateError(backup, error);
}

void UndoBackup(const std::string& path, Backup backup) {
    switch (backup) {
        case Backup::Linked:
            Sys().unlink(BackupName(path).c_str());
            break;
        case Backup::Renamed:
            // Refuses to replace, so a file that has since appeared under the path stays.
            RenameNoReplace(BackupName(path), path);
            break;
        case Backup::None:
            break;
    }
}

}  // namespace quorvex
