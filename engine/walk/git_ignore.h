#pragma once

#include <string>

#include "walk/git_library.h"

namespace quorvex {

// git's ignore rules for the paths below a folder in a git work tree, as libgit2 applies
// them: the .gitignore files from the work tree's top down to the path, .git/info/exclude
// and core.excludesFile. libgit2 reads those files and the repository's configuration
// itself, by path.
class GitIgnore {
  public:
    // The rules of the work tree that `resolved_root`, the real path of the folder `root`,
    // lies in; none outside a work tree (a bare repository and its .git folder included).
    // Throws EFOpenError naming `root` when libgit2 finds a repository it cannot open.
    GitIgnore(const std::string& root, const std::string& resolved_root);

    // `path`: below the root, with "/" at its end for a folder. A path inside a folder that
    // git ignores is ignored.
    bool Ignores(const std::string& path) const;

  private:
    GitLibrary library_;
    Repository repository_;
    std::string root_;
    std::string root_in_work_tree_;  // "" or ending in "/"
};

}  // namespace quorvex
