#pragma once

namespace quorvex {

// Whether the process holds the capability (CAP_FOWNER, ...) in its effective set now. Asked
// each time: a process may drop its privileges between two files.
bool HasEffectiveCapability(int capability);

}  // namespace quorvex
