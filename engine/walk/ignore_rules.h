#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "files/folder_listing.h"
#include "walk/git_work_tree.h"
#include "walk/ignore_files.h"
#include "walk/rules_file.h"

namespace quorvex {

// What the ignore files say of the entries of a walk: the .ignore files (ripgrep's), and
// git's rules where they say nothing. Each file is read once, as the walk enters its folder
// (through the folder's handle), and let go of as it leaves.
class IgnoreRules {
  public:
    // The rules of the ignore files on the way to a folder, all told, that are held at once.
    // No tree a person keeps comes near it; an ignore file that would go past it is passed
    // over with a warning, so that neither the memory nor the time spent on each name grows
    // with the depth of a tree of huge ignore files.
    static constexpr std::size_t kMostRulesInForce = 10000;

    // Reads the .ignore files of the folders above `root`, and where `root` lies in a git
    // work tree, git's exclude files and the .gitignore files from the work tree's top down
    // to the folder above `root`. A work tree whose top belongs to someone other than whoever
    // runs the program is said so through `warn` (its rules apply all the same). Throws
    // EFOpenError naming `root` when its real path cannot be had, and EFOpenError or
    // EReadError naming an ignore file that cannot be opened or read.
    IgnoreRules(const std::string& root, const WalkWarning& warn);

    // The ignore files of a folder the walk is in, from its entering to its leaving.
    class FolderScope {
      public:
        // `rules` may be null, for a walk without ignore files. `folder`: open; `path`: below
        // the root ("" for the root); `listed`: the folder's path, for messages; `entries`:
        // its listing, which tells which ignore files there are to read (none is looked up
        // that is not there).
        FolderScope(IgnoreRules* rules, int folder, const std::string& path,
                    const std::string& listed, const std::vector<FolderEntry>& entries);
        ~FolderScope();
        FolderScope(const FolderScope&) = delete;
        FolderScope& operator=(const FolderScope&) = delete;

      private:
        IgnoreRules* rules_;
    };

    // `path`: below the root, with "/" at its end for a folder. Everything is ignored below
    // a root that lies in an ignored folder.
    bool Ignores(const std::string& path) const;

  private:
    // Which ignore files a folder holds, of whatever kind (one that is no regular file is
    // passed over with a warning as it is read).
    struct Present {
        bool ignore_file = true;
        bool git_ignore_file = true;
    };

    void PushFoldersAbove();
    void PushGitFiles();
    void Enter(int folder, const std::string& path, const std::string& listed, Present present);
    // Pushes the rules of the ignore file at `path`, unless they would take the rules in
    // force past kMostRulesInForce: then it is passed over with a warning.
    void PushWithin(IgnoreFiles& stack, const std::string& folder, std::string_view content,
                    const std::string& path);
    void Leave();
    bool IgnoresResolved(const std::string& path) const;

    WalkWarning warn_;
    std::string resolved_;  // the root's real path, without the leading "/"
    std::optional<GitWorkTree> work_tree_;
    IgnoreFiles ignore_files_;  // .ignore
    IgnoreFiles git_files_;     // git's
    bool root_ignored_ = false;
};

}  // namespace quorvex
