#include "files/restore_backup.h"

#include <fcntl.h>
#include <stdio.h>

#include <cerrno>

#include "base/stream_errors.h"
#include "base/system_text.h"
#include "files/file_status.h"
#include "files/replaceable_entry.h"
#include "files/system_calls.h"

namespace quorvex {
namespace {

// Whether the open file is still as it was looked at: written to, or given other metadata,
// it moves its status time.
bool Unchanged(int fd, const struct stat& looked_at) {
    struct stat now {};
    return Sys().fstat(fd, &now) == 0 && now.st_size == looked_at.st_size &&
           SameTime(now.st_mtim, looked_at.st_mtim) && SameTime(now.st_ctim, looked_at.st_ctim);
}

// What stands under `name` in the folder, a link not followed; false when nothing does.
bool EntryAt(int folder, const std::string& name, struct stat& status) {
    return Sys().fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0;
}

EFCreateError ChangedMeanwhile(const FileLocation& location) {
    return RestoreError(location.Listed(),
                        "The file or its backup was changed while it was restored");
}

// What renameat2() says where the file system cannot keep the target from being replaced.
bool CannotRefuseReplacing(int error) {
    return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP;
}

}  // namespace

// The file comes first: a conversion of it under way holds its lock, and makes the backup
// only as it ends.
BackupRestore::BackupRestore(FileLocation location, const KeepWaiting& keep_waiting)
    : location_(std::move(location)) {
    const int folder = location_.Folder();
    if (EntryAt(folder, location_.Name(), file_status_)) {
        if (S_ISLNK(file_status_.st_mode)) {
            throw RestoreError(location_.Listed(), "A symbolic link stands under its name");
        }
        file_ = OpenLockedFile(location_, file_status_, keep_waiting);
    } else if (errno != ENOENT) {
        throw OpenError(location_.Listed(), errno);
    }
    // O_PATH opens nothing of what the entry is (a fifo, a device): it only holds on to it.
    backup_ = UniqueFd(
        Sys().openat(folder, location_.BackupName().c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC, 0));
    if (!backup_.valid()) {
        if (errno == ENOENT) {
            throw RestoreError(location_.Listed(), "There is no backup \"" + BackupPath() + "\".");
        }
        throw RestoreError(location_.Listed(), errno);
    }
    if (Sys().fstat(backup_.get(), &backup_status_) != 0) {
        throw RestoreError(location_.Listed(), errno);
    }
    if (!S_ISREG(backup_status_.st_mode)) {
        throw RestoreError(location_.Listed(),
                           "The backup \"" + BackupPath() + "\" is not a regular file");
    }
    if (file_) {
        RefuseUnlessReplaceable(location_, file_->get(), file_status_);
    }
    RefuseUnlessReplaceable(location_, backup_.get(), backup_status_);
}

void BackupRestore::PutBack() {
    RefuseIfChanged();
    const int folder = location_.Folder();
    const char* backup = location_.BackupName().c_str();
    const char* name = location_.Name().c_str();
    // A conversion stopped between making the backup and putting the new content in place
    // leaves two names of one file; rename() would keep both.
    if (file_ && SameFile(file_status_, backup_status_)) {
        if (Sys().unlinkat(folder, backup, 0) != 0) {
            throw RestoreError(location_.Listed(), errno);
        }
        return;
    }
    // Where nothing had the name, nothing that appeared there since is replaced.
    int renamed = Sys().renameat2(folder, backup, folder, name, file_ ? 0 : RENAME_NOREPLACE);
    if (renamed != 0 && !file_ && CannotRefuseReplacing(errno)) {
        renamed = Sys().renameat2(folder, backup, folder, name, 0);
    }
    if (renamed != 0) {
        if (errno == EEXIST) {
            throw ChangedMeanwhile(location_);
        }
        throw RestoreError(location_.Listed(), errno);
    }
    // Too late to undo, but what someone slipped under the backup's name in the instant
    // before the rename is not passed off as the backup.
    struct stat restored {};
    if (EntryAt(folder, location_.Name(), restored) && !SameFile(restored, backup_status_)) {
        throw ChangedMeanwhile(location_);
    }
}

void BackupRestore::RefuseIfChanged() const {
    struct stat now {};
    if (!EntryAt(location_.Folder(), location_.BackupName(), now) ||
        !SameFile(now, backup_status_) || !Unchanged(backup_.get(), backup_status_)) {
        throw ChangedMeanwhile(location_);
    }
    RefuseIfFileChanged();
}

void BackupRestore::RefuseIfFileChanged() const {
    struct stat now {};
    const bool there = EntryAt(location_.Folder(), location_.Name(), now);
    if (!file_) {
        if (there || errno != ENOENT) {
            throw ChangedMeanwhile(location_);
        }
        return;
    }
    if (!there || !SameFile(now, file_status_) || !Unchanged(file_->get(), file_status_)) {
        throw ChangedMeanwhile(location_);
    }
}

std::string BackupRestore::BackupPath() const {
    return FullPath(location_.PathOf(location_.BackupName()));
}

}  // namespace quorvex
