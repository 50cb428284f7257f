#pragma once

#include <string>

namespace quorvex {

// A run killed between naming its new content and removing the old one's temporary name
// leaves a file under a temporary name (see own_file_names.h): either new content never put
// in place, or the old content, which is the backup too. A live run holds a lock on every
// such file it has, so one whose lock can be taken is nobody's, and goes.
//
// Removes the leftovers in the open folder `folder`, once for each folder path in this
// process (`folder_path`, as the folder was reached); what cannot be looked at or removed is
// left as it is. A name is unlinked only while it still holds the file that was looked at
// and locked.
void RemoveLeftoversOnce(int folder, const std::string& folder_path);

}  // namespace quorvex
