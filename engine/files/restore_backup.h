#pragma once

#include <sys/stat.h>

#include <optional>

#include "files/file_location.h"
#include "files/source_file.h"
#include "files/unique_fd.h"

namespace quorvex {

// Puts a file's backup NAME.bak back under NAME, so that the file is again what it was
// before its first conversion: the backup's bytes and metadata (the very file, when the
// backup was a second name of it), and no backup beside it. The backup takes the name in
// one rename inside the file's folder (see FileLocation): the name always holds either the
// file or its backup, and nothing can land in another folder.
//
// Made in two steps, so that a dry run can take the first alone: the look at both names,
// then the rename. Whoever owns the folder may race either step; a symbolic link under
// either name is never followed, and anything that changes under either name between the
// look and the rename is refused and left as they made it.
class BackupRestore {
  public:
    // Looks at the backup and at the file, if there is one, which is locked as a conversion
    // locks it, so that a conversion of it under way is waited out (`keep_waiting` as for
    // OpenSourceFile). Throws EFCreateError "Cannot restore file" when there is no backup
    // or it is no regular file, and as RefuseUnlessReplaceable does for a name this run
    // could not replace; a file that cannot be opened throws as OpenSourceFile does.
    BackupRestore(FileLocation location, const KeepWaiting& keep_waiting = {});

    // Renames the backup over the file. Throws EFCreateError when either name changed since
    // the look, or the rename fails; the file and its backup are then as they were.
    void PutBack();

  private:
    void RefuseIfChanged() const;
    void RefuseIfFileChanged() const;
    std::string BackupPath() const;

    FileLocation location_;
    UniqueFd backup_;  // a handle on the backup's entry, never opened for reading or writing
    struct stat backup_status_ {};
    std::optional<UniqueFd> file_;  // none when the name holds nothing
    struct stat file_status_ {};
};

}  // namespace quorvex
