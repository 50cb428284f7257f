#pragma once

#include <string>

#include "export_content.h"
#include "source_file.h"

namespace quorvex {

// Writes `bytes` as the whole new content of `path`. The bytes go to a temporary file in the
// same folder, which takes the old file's ownership and permission bits and replaces the
// path only once completely written, so a failure leaves the path as it was. Where the
// folder takes no new file and no backup was made, the file is rewritten in place: the
// space is reserved first and the old content is put back if the write fails.
// `backed_up`: the old file stands under its backup name (and `path` is free); otherwise
// the data reaches the disk before it replaces the old file.
//
// Throws EFCreateError when the file can be created neither way, and EWriteError when
// writing fails or is short (disk full, quota, I/O error). Messages name `path`, never the
// temporary file.
void WriteOutputFile(const std::string& path, const OutputBytes& bytes,
                     const FileOwnership& ownership, bool backed_up);

}  // namespace quorvex
