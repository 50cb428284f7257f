#pragma once

#include <atomic>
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

// Runs `work` (a preview, a restore: one file) on a thread of its own while the window's
// thread goes on with its events, so that a wait inside it, for a lock someone holds, never
// freezes the window. Should the application quit meanwhile, `stop` is set and the work
// waited for; whoever else sets `stop` (Esc, closing the window) ends the work the same way.
// Returns what it threw.
std::exception_ptr RunAside(const std::function<void()>& work, std::atomic<bool>& stop);
