#pragma once

#include <sys/stat.h>

#include "files/file_location.h"
#include "files/file_status.h"

namespace quorvex {

// Refuses, before anything is made, a file whose name this run could give a backup but
// could not replace: a file in a sticky folder (such as /tmp) that belongs neither to the
// user nor is in a folder of the user's, unless the user may act for any owner; an
// append-only or immutable file; a file in an append-only or immutable folder. Going ahead
// would leave a backup and a temporary file behind that the user could not remove.
// Throws EFCreateError naming the listed path ("Operation not permitted"). Flags that the
// file system does not report are taken as unset.
void RefuseUnlessReplaceable(const FileLocation& location, int fd, const struct stat& status);
// The same for a file whose attributes were looked at already, with its status.
void RefuseUnlessReplaceable(const FileLocation& location, const FileAttributes& attributes,
                             const struct stat& status);

}  // namespace quorvex
