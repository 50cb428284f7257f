#pragma once

#include <exception>
#include <functional>

class RunRelay;

// Runs `work` on a thread of its own while the window's thread goes on with its events, so
// the window repaints and hears its close request and keys during a run. What the run tells
// through `relay` is handed on every little while and once more at the end, each time
// followed by `caught_up`. Returns once the work has ended, with what it threw (nothing when
// it ended normally). Should the application quit meanwhile (a stop signal), the run is
// asked to stop and waited for.
std::exception_ptr RunInBackground(const std::function<void()>& work, RunRelay& relay,
                                   const std::function<void()>& caught_up);
