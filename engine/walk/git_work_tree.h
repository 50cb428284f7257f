#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

#include "walk/rules_file.h"

namespace quorvex {

// The git work tree a folder lies in, as git finds it: the nearest folder at or above it
// with a ".git" folder (or a ".git" file that names one, as a linked work tree or a
// submodule has) holding HEAD. Paths are absolute and real, written without their leading
// "/" ("" for the file system's top), as the walk's ignore stack matches them.
struct GitWorkTree {
    std::string top;
    // The files of git's own rules, from the one that weighs least: core.excludesFile (or
    // its default, git/ignore in the user's configuration folder), then info/exclude.
    std::string excludes_file;
    std::string info_exclude;
    uid_t owner = 0;  // the work tree's top folder's
    // For a work tree of someone other than whoever runs the program: the files its owner
    // names (its repository's configuration, info/exclude, a core.excludesFile the
    // repository sets) are read only where that owner owns them, so that the owner cannot
    // have another user's file read as rules. Unset for the caller's own work trees.
    std::optional<uid_t> foreign_owner;
    bool excludes_file_set_by_repository = false;
};

// The work tree `resolved_root` (a real path, with its leading "/") lies in; none outside
// one, in a bare repository or inside a ".git" folder. git's configuration files are read
// for core.excludesFile (the system's, the user's and the repository's, each overruling the
// one before); include directives are not followed. In someone else's work tree the files
// its owner chose are read only where they are that owner's (see foreign_owner).
std::optional<GitWorkTree> FindGitWorkTree(const std::string& resolved_root,
                                           const WalkWarning& warn);

}  // namespace quorvex
