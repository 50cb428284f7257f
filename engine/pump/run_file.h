#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "files/file_location.h"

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

    // Where the file is: through the walk's folder handle when there is one, otherwise
    // looked up once from its path now.
    FileLocation Location() const {
        if (folder) {
            return FileLocation::InWalkedFolder(folder, name, path, seen);
        }
        return walked ? FileLocation::AsFound(path) : FileLocation::Resolve(path);
    }
};

}  // namespace quorvex
