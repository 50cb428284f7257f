#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <memory>
#include <optional>
#include <string>

#include "files/unique_fd.h"

namespace quorvex {

// A folder held open and shared by everything found in it, so that a walk's files keep the
// very folder it listed, however long they wait for their turn.
using SharedFolder = std::shared_ptr<const UniqueFd>;

// Which file a name led to when it was looked at.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;

    bool operator==(const FileIdentity&) const = default;
};

// Where a listed file lives: its folder, held open, and its name in that folder. The path
// is looked up once; every later step of a conversion (open, lock, backup, the new file,
// the rename, the clean-up) is relative to the folder handle, so that nobody who can
// rename folders on the way can make a step land somewhere else. For a listed symbolic
// link the file is the one the link finally leads to.
class ListedFolders;

class FileLocation {
  public:
    // Throws EFOpenError naming `listed` when the path leads nowhere (a dangling link, a
    // loop) or its folder cannot be opened.
    static FileLocation Resolve(const std::string& listed);
    // The same for one of a run's listed files: its folder taken from `folders` when the
    // one held is the one the path leads to. `no_link`: the run's listing looked at the
    // name just now and found no symbolic link (a link put there since is refused by what
    // opens the name, as for any name that turns into a link).
    static FileLocation Resolve(const std::string& listed, ListedFolders& folders, bool no_link);
    // For a file a folder walk found under `name` in the open folder `folder`, whose path
    // is `found`: nothing is looked up by path again, and a symbolic link under the name is
    // refused by what opens it. `seen` is the file the walk looked at, when it did: the
    // file first opened under the name must be that one.
    // For a path a folder walk found, whose folder is no longer held open: the name as it
    // stands in its folder. A symbolic link there is not followed; what opens the name
    // refuses it. Throws as Resolve does.
    static FileLocation AsFound(const std::string& found);
    static FileLocation InWalkedFolder(SharedFolder folder, std::string name, std::string found,
                                       std::optional<FileIdentity> seen);

    int Folder() const { return folder_->get(); }
    // The file's name in its folder: one component, never "." or "..".
    const std::string& Name() const { return name_; }
    const std::string& BackupName() const { return backup_name_; }
    // The path as listed, for messages.
    const std::string& Listed() const { return listed_; }
    // A name in the file's folder as a path, for messages about files of this run's own.
    std::string PathOf(const std::string& name) const;

    // The file a walk saw under the name, if any (see InWalkedFolder).
    const std::optional<FileIdentity>& Seen() const { return seen_; }
    // Once the file the walk saw has been opened, whatever is under the name later (a
    // conversion of it put in place meanwhile) is taken as it comes.
    void ForgetSeen() { seen_.reset(); }
    // For a listed symbolic link: its owner, whose link may lead only to files of their own
    // or of whoever runs the program (see RefuseForeignLink).
    const std::optional<uid_t>& LinkOwner() const { return link_owner_; }
    // The folder's status as its path was looked up for this file, when it was (see
    // ListedFolders): its owner, permission bits and attributes, asked for no more.
    const std::optional<struct statx>& FolderStatus() const { return folder_status_; }

  private:
    FileLocation(std::string listed, std::string folder_path, std::string name,
                 SharedFolder folder);
    static FileLocation InFolder(const std::string& listed, std::string folder_path,
                                 std::string name, ListedFolders* folders = nullptr);

    std::string listed_;
    std::string folder_path_;
    std::string name_;
    std::string backup_name_;
    SharedFolder folder_;
    std::optional<FileIdentity> seen_;
    std::optional<uid_t> link_owner_;
    std::optional<struct statx> folder_status_;
};

// The rule the kernel applies to links in sticky folders (protected_symlinks), for a
// listed link whatever its folder: it is followed only when it belongs to whoever runs the
// program or to the owner of the file it leads to, so that root listing a user's folder
// never writes through a user's link to a file of root's. Throws EFOpenError naming the
// link, its owner and the file's owner otherwise.
void RefuseForeignLink(const FileLocation& location, uid_t file_owner);

}  // namespace quorvex
