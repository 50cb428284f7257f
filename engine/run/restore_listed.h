#pragma once

#include <span>
#include <string>

#include "pump/run_observer.h"
#include "walk/walk.h"

namespace quorvex {

// What a run of restores does to each file.
enum class Restoring {
    PutBack,  // the backup takes the file's name
    LookOnly  // a dry run: each backup is looked at as for putting it back, nothing changes
};

// Puts back the backup of each listed file (see BackupRestore), in list order; a listed
// symbolic link stands for the file it leads to. A listed folder is walked for backups
// (WalkOptions::backups), and each one found restores the file beside it, in walk order.
// The observer is told of each file as of a conversion, by the path of the file restored.
// The first error ends the run and propagates: the files before it are restored, it and
// those after it are untouched.
void RestoreListed(std::span<const std::string> listed, const WalkOptions& walk,
                   RunObserver& observer, Restoring restoring = Restoring::PutBack);

}  // namespace quorvex
