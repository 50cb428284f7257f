#pragma once

#include <string>

namespace quorvex {

// The path with ".bak" appended.
std::string BackupName(const std::string& path);

// Renames the file to its backup name, never replacing a file that already has that name.
// Returns whether the file now stands under the backup name.
bool MoveToBackup(const std::string& path);

// Undoes MoveToBackup, for a file whose new content could not be written.
bool MoveBackFromBackup(const std::string& path);

}  // namespace quorvex
