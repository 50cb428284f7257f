#pragma once

#include <string>

#include "backup.h"
#include "export_content.h"
#include "source_file.h"

namespace quorvex {

// Puts `bytes` in place as the whole new content of `path` and keeps the old file under
// its backup name (unless that name is taken). The bytes go to a temporary file in the same
// folder, which takes the old file's ownership and permission bits; once it is completely
// written, the old file gets its backup name and the temporary file takes the path in one
// step, so the path always holds either the old or the new content. Without a backup the
// new content reaches the disk before it replaces the only copy of the old one.
//
// Where the folder takes no new file, the file is rewritten in place (no backup can be
// made there): the space is reserved first and the old content is put back if the write
// fails.
//
// Throws EFCreateError when the file can be created neither way, and EWriteError when
// writing fails or is short (disk full, quota, I/O error). Messages name `path`, never the
// temporary file.
void WriteWithBackup(const std::string& path, const OutputBytes& bytes,
                     const FileOwnership& ownership);

}  // namespace quorvex
