#include "import_listing.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <optional>

#include "base/stream_errors.h"
#include "files/folder_listing.h"
#include "files/own_file_names.h"
#include "files/unique_fd.h"

namespace {

// What a link points to, looked at through the link; nothing for a dangling link or one
// that points to neither a folder nor a regular file.
std::optional<bool> LinkIsFolder(int folder, const std::string& name) {
    struct stat status {};
    if (fstatat(folder, name.c_str(), &status, 0) != 0) {
        return std::nullopt;
    }
    if (S_ISDIR(status.st_mode)) {
        return true;
    }
    return S_ISREG(status.st_mode) ? std::optional<bool>(false) : std::nullopt;
}

std::optional<bool> IsFolder(int folder, const quorvex::FolderEntry& entry) {
    switch (entry.type) {
        case quorvex::EntryType::Folder:
            return true;
        case quorvex::EntryType::RegularFile:
            return false;
        case quorvex::EntryType::Other:
            return LinkIsFolder(folder, entry.name);
    }
    return std::nullopt;
}

}  // namespace

std::vector<ImportEntry> ListImportEntries(const std::string& folder) {
    const quorvex::UniqueFd opened(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!opened.valid()) {
        throw quorvex::OpenError(folder, errno);
    }
    std::vector<ImportEntry> entries;
    for (quorvex::FolderEntry& entry : quorvex::ListFolder(opened.get(), folder)) {
        if (quorvex::IsTemporaryName(entry.name)) {
            continue;
        }
        if (const std::optional<bool> is_folder = IsFolder(opened.get(), entry)) {
            entries.push_back({std::move(entry.name), *is_folder});
        }
    }
    // The listing comes in byte order already; a stable partition keeps it within each part.
    std::stable_partition(entries.begin(), entries.end(),
                          [](const ImportEntry& entry) { return entry.folder; });
    return entries;
}
