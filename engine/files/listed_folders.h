#pragma once

#include <sys/stat.h>

#include <string>

#include "files/file_location.h"

namespace quorvex {

// The folder of the listed files last looked up, held open for the next listed file of the
// same folder: a run over many files of one folder opens it once. A run's folders are
// looked up in list order on one thread; one ListedFolders is for that thread only.
//
// The path is still looked up for every file, as opening it would: the folder held is used
// only while the path leads to that very folder (its device and inode), so that a folder
// renamed or swapped for another (or for a link) between two files is seen, and the new
// one is opened, exactly as a lookup of its own would have found it.
class ListedFolders {
  public:
    struct Looked {
        SharedFolder folder;
        struct statx status;  // the folder's, as it was looked up for this file
    };

    // The folder at `folder_path`, for the file listed as `listed`. Throws EFOpenError
    // naming `listed` when it cannot be opened or looked at.
    Looked Open(const std::string& folder_path, const std::string& listed);

  private:
    std::string path_;
    SharedFolder folder_;
    FileIdentity identity_;
};

// What a folder's status must tell for a file in it to be converted and checked: its type,
// owner, permission bits, device and inode; its append-only and immutable attributes come
// with any mask.
inline constexpr unsigned kFolderStatusMask = STATX_TYPE | STATX_MODE | STATX_UID | STATX_INO;

}  // namespace quorvex
