/*
 * Builds the dialog's paths by joining text, and gives folders, parents included, one common form
 * through CleanFolderPath.
 */
#include "import_paths.h"

#include "base/system_text.h"
#include "walk/joined_path.h"

std::string CleanFolderPath(std::string_view path) {
    std::string clean = quorvex::FullPath(path.empty() ? std::string_view(".") : path);
    // Stopping at one character keeps "/" from becoming empty.
    while (clean.size() > 1 && clean.ends_with('/')) {
        clean.pop_back();
    }
    return clean;
}

std::string ParentFolder(const std::string& folder) {
    return CleanFolderPath(quorvex::JoinedPath(folder, ".."));
}

std::string TypedPath(const std::string& folder, const std::string& typed) {
    return typed.starts_with('/') ? typed : quorvex::JoinedPath(folder, typed);
}
