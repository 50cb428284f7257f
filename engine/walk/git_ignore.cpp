/*
 * Asks libgit2 whether git ignores a path. The constructor looks for the repository around the
 * root and notes where the root lies in its work tree; Ignores puts that prefix before the path it
 * is given, and answers false when no repository was kept.
 */
#include "walk/git_ignore.h"

#include <optional>

#include "walk/git_calls.h"
#include "walk/joined_path.h"

namespace quorvex {
namespace {

// `path` below `work_tree` (which ends in "/"), with a "/" at its end unless it is the
// work tree itself; nothing when it is not below.
std::optional<std::string> PathInWorkTree(std::string_view work_tree, const std::string& path) {
    // With the work tree "/w/", "/w" becomes "/w/" and gives "", and "/w/src" gives "src/".
    // Without the added slash "/w" would not count as inside its own work tree.
    const std::string with_slash = path.ends_with('/') ? path : path + "/";
    if (!with_slash.starts_with(work_tree)) {
        return std::nullopt;
    }
    return with_slash.substr(work_tree.size());
}

}  // namespace

GitIgnore::GitIgnore(const std::string& root, const std::string& resolved_root) : root_(root) {
    git_repository* found = nullptr;
    const int opened = Git().repository_open_ext(&found, resolved_root.c_str(), 0, nullptr);
    if (opened == GIT_ENOTFOUND) {
        return;
    }
    if (opened < 0) {
        ThrowGitFailure(root);
    }
    // Owned from here on, so that the returns below free it.
    Repository repository(found);
    const char* work_tree = Git().repository_workdir(found);
    if (work_tree == nullptr) {
        return;
    }
    if (std::optional<std::string> inside = PathInWorkTree(work_tree, resolved_root)) {
        repository_ = std::move(repository);
        root_in_work_tree_ = std::move(*inside);
    }
}

bool GitIgnore::Ignores(const std::string& path) const {
    if (!repository_) {
        return false;
    }
    const std::string in_work_tree = root_in_work_tree_ + path;
    int ignored = 0;
    if (Git().ignore_path_is_ignored(&ignored, repository_.get(), in_work_tree.c_str()) < 0) {
        ThrowGitFailure(JoinedPath(root_, path));
    }
    return ignored != 0;
}

}  // namespace quorvex
