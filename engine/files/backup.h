#pragma once

#include <sys/stat.h>

#include "files/file_location.h"

namespace quorvex {

// How the old file came to stand under its backup name.
enum class Backup {
    None,    // the backup name holds an earlier backup, which is kept
    Linked,  // the backup name is a second name of the file, which still has its own
    Copied   // the backup is a copy, on a file system without hard links
};

// Gives the file (open as `fd`, with status `status`) its backup name NAME.bak in its
// folder, never replacing a file that already has that name. A hard link keeps the file
// under its own name as well, so the name is never missing while the new content is put in
// place; file systems without hard links get a copy, flushed to disk, with the file's
// metadata as far as it can be kept. A regular file under the backup name is an earlier
// backup and stays; for any other reason the file cannot get its backup (the name too
// long, the folder not writable, a directory or a link under that name, quota, I/O error)
// EFCreateError names the backup, and nothing is left of the attempt.
Backup KeepBackup(const FileLocation& location, int fd, const struct stat& status);

// Takes a backup of this run's back, for a file whose new content could not be put in
// place; false when the backup could not be removed.
bool UndoBackup(const FileLocation& location, Backup backup);

}  // namespace quorvex
