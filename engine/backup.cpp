#include "backup.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>

namespace quorvex {
namespace {

bool RenameNoReplace(const std::string& from, const std::string& to) {
    return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0;
}

// link() fails on a name that exists, as the backup demands; these errors say only that
// the file system has no hard links.
bool HasNoHardLinks(int error) {
    return error == EPERM || error == EOPNOTSUPP || error == ENOSYS || error == EMLINK;
}

}  // namespace

std::string BackupName(const std::string& path) {
    return path + ".bak";
}

Backup KeepBackup(const std::string& path) {
    const std::string backup = BackupName(path);
    if (::link(path.c_str(), backup.c_str()) == 0) {
        return Backup::Linked;
    }
    if (HasNoHardLinks(errno) && RenameNoReplace(path, backup)) {
        return Backup::Renamed;
    }
    return Backup::None;
}

void UndoBackup(const std::string& path, Backup backup) {
    switch (backup) {
        case Backup::Linked:
            ::unlink(BackupName(path).c_str());
            break;
        case Backup::Renamed:
            RenameNoReplace(BackupName(path), path);
            break;
        case Backup::None:
            break;
    }
}

}  // namespace quorvex
