#include "run/restore_listed.h"

#include "files/file_location.h"
#include "files/own_file_names.h"
#include "files/restore_backup.h"
#include "run/file_by_file.h"
#include "run/listed_files.h"

namespace quorvex {
namespace {

// The file a walk's backup stands for, in the folder the walk found it in: a link that has
// taken the file's name is refused, never followed out of that folder.
RunFile FileOfBackup(const RunFile& backup) {
    RunFile file = backup;
    file.path.resize(backup.path.size() - kBackupSuffix.size());
    file.name.resize(backup.name.size() - kBackupSuffix.size());
    return file;
}

}  // namespace

void RestoreListed(std::span<const std::string> listed, const WalkOptions& walk,
                   RunObserver& observer, Restoring restoring) {
    WalkOptions backups = walk;
    backups.backups = true;
    const KeepWaiting keep_waiting = [&observer] { return !observer.StopWanted(); };
    FileByFile run(observer);
    ForEachListedFile(listed, backups, observer, [&](const RunFile& found, const FoundFile& seen) {
        const RunFile file = found.walked ? FileOfBackup(found) : found;
        run.Run(file, seen, [&](const RunFile&, std::size_t, const FoundFile&) {
            BackupRestore restore(file.Location(), keep_waiting);
            if (restoring == Restoring::PutBack) {
                restore.PutBack();
            }
            return FileReport{};
        });
    });
}

}  // namespace quorvex
