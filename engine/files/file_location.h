#pragma once

#include <string>

#include "files/unique_fd.h"

namespace quorvex {

// Where a listed file lives: its folder, held open, and its name in that folder. The path
// is looked up once; every later step of a conversion (open, lock, backup, the new file,
// the rename, the clean-up) is relative to the folder handle, so that nobody who can
// rename folders on the way can make a step land somewhere else. For a listed symbolic
// link the file is the one the link finally leads to.
class FileLocation {
  public:
    // Throws EFOpenError naming `listed` when the path leads nowhere (a dangling link, a
    // loop) or its folder cannot be opened.
    static FileLocation Resolve(const std::string& listed);
    // For a path a folder walk found: the name as it stands in its folder. A symbolic link
    // there is not followed; what opens the name refuses it. Throws as Resolve does.
    static FileLocation AsFound(const std::string& found);

    int Folder() const { return folder_.get(); }
    // The file's name in its folder: one component, never "." or "..".
    const std::string& Name() const { return name_; }
    const std::string& BackupName() const { return backup_name_; }
    // The path as listed, for messages.
    const std::string& Listed() const { return listed_; }
    // A name in the file's folder as a path, for messages about files of this run's own.
    std::string PathOf(const std::string& name) const;

  private:
    FileLocation(std::string listed, std::string folder_path, std::string name, UniqueFd folder);
    static FileLocation InFolder(const std::string& listed, std::string folder_path,
                                 std::string name);

    std::string listed_;
    std::string folder_path_;
    std::string name_;
    std::string backup_name_;
    UniqueFd folder_;
};

}  // namespace quorvex
