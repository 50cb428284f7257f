#include "backup.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>

namespace quorvex {
namespace {

// Renames without replacing an existing target. Where the file system has no
// RENAME_NOREPLACE, a hard link gives the same guarantee: link() fails on an existing name.
bool RenameNoReplace(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return true;
    }
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) {
        return false;
    }
    if (::link(from.c_str(), to.c_str()) != 0) {
        return false;
    }
    if (::unlink(from.c_str()) != 0) {
        ::unlink(to.c_str());
        return false;
    }
    return true;
}

}  // namespace

std::string BackupName(const std::string& path) {
    return path + ".bak";
}

bool MoveToBackup(const std::string& path) {
    return RenameNoReplace(path, BackupName(path));
}

bool MoveBackFromBackup(const std::string& path) {
    return RenameNoReplace(BackupName(path), path);
}

}  // namespace quorvex
