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
};

// The work tree `resolved_root` (a real path, with its leading "/") lies in; none outside
// one, in a bare repository or inside a ".git" folder. git's configuration files are read
// for core.excludesFile (the system's, the user's and the repository's, each overruling the
// one before); include directives are not followed.
std::optional<GitWorkTree> FindGitWorkTree(const std::string& resolved_root,
                                           const WalkWarning& warn);

}  // namespace quorvex
