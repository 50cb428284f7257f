/*
 * Turns listed paths into a sequence of files for a visitor, and settles from what the walk read
 * which files can be reported without opening them. Each path is looked at first: a folder is
 * walked, anything else goes to the visitor as it stands. What the visitor is handed can go on to
 * LeftAloneByWalkReport, which needs the file's whole content.
 */
#include "run/listed_files.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>

#include "files/system_calls.h"
#include "pump/file_conversion.h"

namespace quorvex {
namespace {

// What the listing sees of a listed path: one look at the name itself tells a file from a
// folder, and a link is followed only to see whether it leads to a folder.
struct ListedKind {
    bool folder = false;
    bool no_link = false;
};

ListedKind KindOf(const std::string& path) {
    struct stat status {};
    if (Sys().fstatat(AT_FDCWD, path.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
        // A path that cannot be looked at counts as no folder, so it is still visited.
        return {};
    }
    if (!S_ISLNK(status.st_mode)) {
        return {S_ISDIR(status.st_mode), true};
    }
    // This look follows the link; a dangling one fails here and counts as no folder.
    return {Sys().fstatat(AT_FDCWD, path.c_str(), &status, 0) == 0 && S_ISDIR(status.st_mode),
            false};
}

}  // namespace

bool LeftAloneByWalk(const RunFile& file, const FoundFile& found, const FileSteps& steps) {
    // PATH_MAX counts the closing null, so a path of exactly that length is already too long.
    return file.walked && found.whole && file.path.size() < PATH_MAX &&
           steps.LeavesAlone(*found.whole);
}

std::optional<FileReport> LeftAloneByWalkReport(const RunFile& file, const FoundFile& found,
                                                const FileSteps& steps) {
    if (found.binary || !LeftAloneByWalk(file, found, steps)) {
        return std::nullopt;
    }
    return LeftAloneReport(*found.whole, steps.unmarked, steps.Ansi());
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
        const ListedKind kind = KindOf(listed[index]);
        if (!kind.folder) {
            RunFile file{listed[index], index, false};
            file.no_link = kind.no_link;
            visit(file, FoundFile{});
            continue;
        }
        WalkFolder(listed[index], walk, [&](const WalkedFile& found) {
            // Files under one folder share its index in the list. The content is lent by pointer:
            // a visitor that keeps it must copy it.
            visit(RunFile{found.path, index, true, found.folder, found.name, found.identity},
                  FoundFile{found.kind == ContentKind::Binary, found.whole ? &found.start : nullptr,
                            walk.leave_unread});
        });
    }
}

}  // namespace quorvex
