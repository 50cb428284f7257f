#pragma once

#include <string>
#include <vector>

namespace quorvex {

enum class EntryType {
    Folder,
    RegularFile,
    Other,  // a symbolic link, fifo, socket or device
};

struct FolderEntry {
    std::string name;
    EntryType type;
};

// The entries of the open folder `folder` but "." and "..", in the byte order of their
// names. Where the file system does not tell an entry's type in the listing, the entry is
// looked at; one gone by then is left out. Throws EFOpenError naming `path` when the folder
// cannot be listed.
std::vector<FolderEntry> ListFolder(int folder, const std::string& path);

}  // namespace quorvex
