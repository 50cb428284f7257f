#pragma once

// SIGINT, SIGTERM and SIGHUP ask a run to stop at the file it is converting instead of
// ending the program in the middle of it, where the file would be left half-rewritten.
// Only the first of them is caught: after it, any of them ends the program at once, as it
// would have without this, for a user who does not want to wait for the stop.

namespace quorvex {

// Catches the stop signals; CaughtStopSignal() then tells whether one has arrived.
void CatchStopSignals();

// The same, and a caught signal also makes a pipe readable, for an event loop that cannot
// poll a flag. Returns the pipe's read end; -1, with the signals left alone, when no pipe
// could be made.
int CatchStopSignalsThroughPipe();

// The first stop signal caught; 0 while none has been.
int CaughtStopSignal();

// "SIGINT", "SIGTERM" or "SIGHUP".
const char* StopSignalName(int signal);

// 128 + the signal's number: what a shell reports for a program the signal ended.
int StopSignalExitCode(int signal);

}  // namespace quorvex
