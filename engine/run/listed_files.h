#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>

#include "pump/file_report.h"
#include "pump/file_steps.h"
#include "pump/run_file.h"
#include "pump/run_observer.h"
#include "walk/walk.h"

namespace quorvex {

// What the walk saw of a file it found.
struct FoundFile {
    bool binary = false;                 // passed over as binary
    const std::string* whole = nullptr;  // all of a small file's content, as it was read
    bool unread = false;                 // the walk left it unread (WalkOptions::leave_unread)
    // Whether the run leaves it alone was settled where its start was read, off the caller's
    // thread: `left_alone` is then its report, or null for a file the run converts.
    bool settled = false;
    const FileReport* left_alone = nullptr;
};

// Whether the run may tell `file` unchanged from what the walk read of it alone, unopened
// (see FileSteps::LeavesAlone). Not for a path too long to be opened by name: converting it
// would report that.
bool LeftAloneByWalk(const RunFile& file, const FoundFile& found, const FileSteps& steps);

// The report of a file LeftAloneByWalk, from what the walk read of it; none for a binary
// file, or one the run converts.
std::optional<FileReport> LeftAloneByWalkReport(const RunFile& file, const FoundFile& found,
                                                const FileSteps& steps);

// Hands `visit` each file the listed paths stand for, in order: a listed folder (or a link
// to one) walked as WalkFolder walks it, with what the walk saw of each file; any other
// listed path as it is, whatever it is (reading it tells what is wrong), with nothing seen.
// The walk tells `observer` its warnings and ends when the observer wants a stop.
void ForEachListedFile(
    std::span<const std::string> listed, const WalkOptions& walk, RunObserver& observer,
    const std::function<void(const RunFile& file, const FoundFile& found)>& visit);

}  // namespace quorvex
