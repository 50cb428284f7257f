#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <string>

#include "files/unique_fd.h"

namespace quorvex {

// Opens `name` in `folder` (or a path, with AT_FDCWD) for reading, not following a link and
// not waiting on a fifo. Gives no descriptor when there is nothing to read there: the name
// is gone, is a symbolic link or names no regular file. Throws EFOpenError naming `path`
// for any other failure. `status` is the file's, as opened.
UniqueFd OpenRegularFileAt(int folder, const std::string& name, const std::string& path,
                           struct stat& status);

// The first `limit` bytes of an open file, all of it when it is shorter. Throws EReadError
// naming `path`.
std::string ReadStart(int fd, std::size_t limit, const std::string& path);

}  // namespace quorvex
