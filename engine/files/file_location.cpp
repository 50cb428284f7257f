/*
 * Turns a path into an open folder handle and a single name inside that folder. Resolve() splits
 * the path at its last slash and asks realpath() only when the name is a link or not a plain one;
 * AsFound() and InWalkedFolder() leave links unresolved. InFolder() opens the folder or takes it
 * from ListedFolders, while InWalkedFolder() receives a handle already open. RefuseForeignLink()
 * later compares the link owner that Resolve() recorded with the owner of the file reached.
 */
#include "files/file_location.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>

#include "base/stream_errors.h"
#include "files/capabilities.h"
#include "files/listed_folders.h"
#include "files/own_file_names.h"
#include "files/system_calls.h"

namespace quorvex {
namespace {

struct Split {
    std::string folder;
    std::string name;
};

// "a/b.txt" gives "a" and "b.txt", "b.txt" gives "." and "b.txt", and "/b.txt" keeps "/" because
// the part before its slash is empty. "a/" gives an empty name, which IsPlainName() turns down.
Split SplitPath(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return {".", path};
    }
    return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

bool IsPlainName(const std::string& name) {
    return !name.empty() && name != "." && name != "..";
}

// The path with every link and "." or ".." taken out; realpath() reads the links once,
// before any file is touched.
std::string Canonical(const std::string& listed) {
    // Given a null buffer, realpath() allocates the result with malloc, hence the deleter
    // std::free.
    std::unique_ptr<char, decltype(&std::free)> resolved(Sys().realpath(listed.c_str(), nullptr),
                                                         &std::free);
    if (!resolved) {
        throw OpenError(listed, errno);
    }
    return resolved.get();
}

}  // namespace

// backup_name_ is computed from the member name_, so name_ must stay declared before it in the
// class.
FileLocation::FileLocation(std::string listed, std::string folder_path, std::string name,
                           SharedFolder folder)
    : listed_(std::move(listed)),
      folder_path_(std::move(folder_path)),
      name_(std::move(name)),
      backup_name_(BackupNameOf(name_)),
      folder_(std::move(folder)) {}

FileLocation FileLocation::Resolve(const std::string& listed) {
    struct stat status {};
    // A failed lstat() counts as no link, so a plain name that does not exist still resolves if
    // its folder opens.
    const bool is_link = Sys().lstat(listed.c_str(), &status) == 0 && S_ISLNK(status.st_mode);
    Split split = SplitPath(listed);
    if (is_link || !IsPlainName(split.name)) {
        split = SplitPath(Canonical(listed));
    }
    FileLocation location = InFolder(listed, std::move(split.folder), std::move(split.name));
    // The status came from lstat(), so this is the owner of the link itself, not of its target.
    if (is_link) {
        location.link_owner_ = status.st_uid;
    }
    return location;
}

FileLocation FileLocation::Resolve(const std::string& listed, ListedFolders& folders,
                                   bool no_link) {
    Split split = SplitPath(listed);
    if (!no_link || !IsPlainName(split.name)) {
        return Resolve(listed);
    }
    return InFolder(listed, std::move(split.folder), std::move(split.name), &folders);
}

FileLocation FileLocation::AsFound(const std::string& found) {
    Split split = SplitPath(found);
    return InFolder(found, std::move(split.folder), std::move(split.name));
}

FileLocation FileLocation::InWalkedFolder(SharedFolder folder, std::string name, std::string found,
                                          std::optional<FileIdentity> seen) {
    if (!IsPlainName(name)) {
        throw OpenError(found, EISDIR);
    }
    // Must come before the next statement, which moves `found` away.
    std::string folder_path = SplitPath(found).folder;
    FileLocation location(std::move(found), std::move(folder_path), std::move(name),
                          std::move(folder));
    location.seen_ = seen;
    return location;
}

FileLocation FileLocation::InFolder(const std::string& listed, std::string folder_path,
                                    std::string name, ListedFolders* folders) {
    // AsFound() gets here without realpath(), so a path ending in a slash or in ".." is refused
    // too.
    if (!IsPlainName(name)) {
        throw OpenError(listed, EISDIR);  // the root folder
    }
    if (folders != nullptr) {
        ListedFolders::Looked looked = folders->Open(folder_path, listed);
        FileLocation location(listed, std::move(folder_path), std::move(name),
                              std::move(looked.folder));
        location.folder_status_ = looked.status;
        return location;
    }
    // An O_PATH handle needs no read permission on the folder and serves as the base for the calls
    // relative to it.
    auto folder = std::make_shared<const UniqueFd>(
        Sys().open(folder_path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC, 0));
    if (!folder->valid()) {
        throw OpenError(listed, errno);
    }
    return FileLocation(listed, std::move(folder_path), std::move(name), std::move(folder));
}

std::string FileLocation::PathOf(const std::string& name) const {
    return folder_path_ == "/" ? "/" + name : folder_path_ + "/" + name;
}

// With effective user 0, a link of user 1000 to a file of user 0 throws, while one to a file of
// user 1000 passes. No recorded link owner means there is nothing to check.
void RefuseForeignLink(const FileLocation& location, uid_t file_owner) {
    const std::optional<uid_t>& link_owner = location.LinkOwner();
    if (!link_owner || *link_owner == EffectiveUser() || *link_owner == file_owner) {
        return;
    }
    throw OpenError(location.Listed(), "A link of user " + std::to_string(*link_owner) +
                                           " to a file of user " + std::to_string(file_owner) +
                                           " is not followed");
}

}  // namespace quorvex
