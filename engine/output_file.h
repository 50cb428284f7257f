#pragma once

#include <string>

#include "export_content.h"
#include "source_file.h"

namespace quorvex {

// Writes `bytes` as the whole new content of `path`. The bytes go to a temporary file in the
// same folder, which takes the old file's ownership and permission bits and replaces the
// path only once completely written, so a failure leaves the path as it was. Where the
// folder takes no new file, the file is rewritten in place, with the space reserved first.
// `durable`: flush the data to disk before it replaces the path, for when no backup holds
// the old content.
//
// Throws EFCreateError when the file can be created neither way, and EWriteError when
// writing fails or is short (disk full, quota, I/O error). Messages name `path`, never the
// temporary file.
void WriteOutputFile(const std::string& path, const OutputBytes& bytes,
                     const FileOwnership& ownership, bool durable);

}  // namespace quorvex
