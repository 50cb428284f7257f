#pragma once

#include <sys/stat.h>

#include <string_view>

namespace quorvex {

// Gives the file open as `to_fd` what the file open as `from_fd` (whose status is `from`)
// has besides its content: owner and group as far as the user may give them, the
// permission bits with setuid, setgid and sticky, and every extended attribute the user may
// read and set, the POSIX ACL among them. Where the ACL cannot go along, the new file's
// permission bits are narrowed so that nobody gains access the ACL withheld.
//
// To be called once the new content is written: writing may clear setuid and setgid.
// Throws EWriteError naming `path` (the file as listed) when the permission bits cannot be
// set or an attribute fails for another reason than being not allowed or not supported.
void CopyMetadata(int from_fd, const struct stat& from, int to_fd, std::string_view path);

}  // namespace quorvex
