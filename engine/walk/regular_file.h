#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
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
// naming `path`. `size`, the file's size when it was looked at, saves the read that would
// only find its end: a short read that reaches it is taken as the end, as a file growing
// just after the last read would be missed either way.
std::string ReadStart(int fd, std::size_t limit, const std::string& path,
                      std::size_t size = SIZE_MAX);

}  // namespace quorvex
