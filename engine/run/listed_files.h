#pragma once

#include <functional>
#include <span>
#include <string>

#include "run/run_file.h"
#include "walk/walk.h"

namespace quorvex {

// Hands `visit` each file the listed paths stand for, in order: a listed folder (or a link
// to one) walked as WalkFolder walks it, with `binary` telling the files it passes over as
// binary; any other listed path as it is, whatever it is (reading it tells what is wrong).
void ForEachListedFile(std::span<const std::string> listed, const WalkOptions& walk,
                       const std::function<void(const RunFile& file, bool binary)>& visit);

}  // namespace quorvex
