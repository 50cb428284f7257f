#pragma once

#include "files/unique_fd.h"

namespace quorvex {

// Closes a dropped file on a thread of its own. Closing the last descriptor of an unnamed
// file frees its pages, which takes the kernel time in proportion to them (about 90 ms for
// 600 MiB here): a run that stops or fails halfway through a large file ends without
// waiting for that. Files are closed in the order handed over; what is still queued when the
// process ends is closed by its end.
void CloseInBackground(UniqueFd fd);

}  // namespace quorvex
