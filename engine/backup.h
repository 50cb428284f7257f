#pragma once

#include <string>

namespace quorvex {

// The path with ".bak" appended.
std::string BackupName(const std::string& path);

// How the old file came to stand under its backup name.
enum class Backup {
    None,    // the backup name holds an earlier backup, which is kept
    Linked,  // the backup name is a second name of the file, which still has its own
    Renamed  // the file was renamed; its own path is free
};

// Gives the file its backup name, never replacing a file that already has that name. A
// hard link keeps the file under its own path as well, so the path is never missing while
// the new content is put in place; file systems without hard links get a rename. A regular
// file under the backup name is an earlier backup and stays; for any other reason the file
// cannot get its backup (the name too long, the folder not writable, a directory or a link
// under that name, quota, I/O error) EFCreateError names the backup, and nothing changed.
Backup KeepBackup(const std::string& path);

// Takes a backup back, for a file whose new content could not be put in place.
void UndoBackup(const std::string& path, Backup backup);

}  // namespace quorvex
