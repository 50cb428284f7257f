#pragma once

#include <string>

#include "walk/git_ignore.h"
#include "walk/ignore_files.h"

namespace quorvex {

// What the ignore files say of the entries of a walk: the .ignore files, and git's rules
// where they say nothing.
class IgnoreRules {
  public:
    // Reads the .ignore files of the folders above `root`. Throws EFOpenError naming `root`
    // when its real path cannot be had or as GitIgnore does, and EFOpenError or EReadError
    // naming a .ignore file that cannot be opened or read.
    explicit IgnoreRules(const std::string& root);

    // The .ignore file of a folder the walk is in, from its entering to its leaving.
    class FolderScope {
      public:
        // `rules` may be null, for a walk without ignore files. `folder`: open; `path`: below
        // the root ("" for the root); `listed`: the folder's path, for messages.
        FolderScope(IgnoreRules* rules, int folder, const std::string& path,
                    const std::string& listed);
        ~FolderScope();
        FolderScope(const FolderScope&) = delete;
        FolderScope& operator=(const FolderScope&) = delete;

      private:
        IgnoreRules* rules_;
    };

    // `path`: below the root, with "/" at its end for a folder.
    bool Ignores(const std::string& path) const;

  private:
    void PushFoldersAbove();

    std::string resolved_;  // the root's real path, without the leading "/"
    IgnoreFiles ignore_files_;
    GitIgnore git_;
};

}  // namespace quorvex
