#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "files/file_location.h"
#include "files/listed_folders.h"

namespace quorvex {

// A file of a run: one the user listed, or one the walk of a listed folder found.
struct RunFile {
    std::string path;
    std::size_t listed = 0;  // which of the listed paths it is, or was found under
    bool walked = false;
    // For a file a walk of this run found: the folder it was found in, held open, its name
    // there and the file the walk looked at (see FileLocation::InWalkedFolder).
    SharedFolder folder;
    std::string name;
    std::optional<FileIdentity> seen;
    // For a listed file: the listing looked at its name and found no symbolic link there.
    bool no_link = false;

    // Where the file is: through the walk's folder handle when there is one, otherwise
    // looked up once from its path now; with `folders`, a listed file's folder is the one
    // held there when its path still leads to it.
    FileLocation Location(ListedFolders* folders = nullptr) const {
        if (folder) {
            return FileLocation::InWalkedFolder(folder, name, path, seen);
        }
        if (walked) {
            return FileLocation::AsFound(path);
        }
        return folders != nullptr ? FileLocation::Resolve(path, *folders, no_link)
                                  : FileLocation::Resolve(path);
    }
};

}  // namespace quorvex
