#include "run/listed_files.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>

#include "files/system_calls.h"

namespace quorvex {
namespace {

bool IsFolder(const std::string& path) {
    struct stat status {};
    return Sys().fstatat(AT_FDCWD, path.c_str(), &status, 0) == 0 && S_ISDIR(status.st_mode);
}

}  // namespace

bool LeftAloneByWalk(const RunFile& file, const FoundFile& found, const FileSteps& steps) {
    return file.walked && found.whole && file.path.size() < PATH_MAX &&
           steps.LeavesAlone(*found.whole);
}

void ForEachListedFile(
    std::span<const std::string> listed, const WalkOptions& options, RunObserver& observer,
    const std::function<void(const RunFile& file, const FoundFile& found)>& visit) {
    WalkOptions walk = options;
    if (!walk.warn) {
        walk.warn = [&observer](const std::string& message) { observer.Warning(message); };
    }
    if (!walk.stop_wanted) {
        walk.stop_wanted = [&observer] { return observer.StopWanted(); };
    }
    for (std::size_t index = 0; index < listed.size(); ++index) {
        if (!IsFolder(listed[index])) {
            visit(RunFile{listed[index], index, false}, FoundFile{});
            continue;
        }
        WalkFolder(listed[index], walk, [&](const WalkedFile& found) {
            visit(RunFile{found.path, index, true, found.folder, found.name, found.identity},
                  FoundFile{found.kind == ContentKind::Binary, found.whole ? &found.start : nullptr,
                            walk.leave_unread});
        });
    }
}

}  // namespace quorvex
