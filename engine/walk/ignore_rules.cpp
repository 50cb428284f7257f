#include "walk/ignore_rules.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <vector>

#include "base/stream_errors.h"
#include "files/system_calls.h"
#include "files/unique_fd.h"
#include "walk/joined_path.h"

namespace quorvex {
namespace {

constexpr char kIgnoreFileName[] = ".ignore";
constexpr char kGitIgnoreFileName[] = ".gitignore";

std::string RealPath(const std::string& path) {
    const std::unique_ptr<char, decltype(&std::free)> real(Sys().realpath(path.c_str(), nullptr),
                                                           &std::free);
    if (!real) {
        throw OpenError(path, errno);
    }
    return real.get();
}

// Whether `folder` (no leading "/") lies in the work tree at or below its top `top`.
bool InWorkTree(const std::string& folder, const std::string& top) {
    return top.empty() || folder == top || folder.starts_with(top + "/");
}

}  // namespace

IgnoreRules::IgnoreRules(const std::string& root, const WalkWarning& warn)
    : warn_(warn), resolved_(RealPath(root).substr(1)) {
    work_tree_ = FindGitWorkTree("/" + resolved_, warn_);
    if (work_tree_ && work_tree_->owner != ::geteuid() && warn_) {
        warn_("the git work tree \"/" + work_tree_->top + "\" belongs to user " +
              std::to_string(work_tree_->owner) + ": its ignore rules are applied");
    }
    PushGitFiles();
    PushFoldersAbove();
}

void IgnoreRules::PushGitFiles() {
    if (!work_tree_) {
        return;
    }
    for (const std::string* file : {&work_tree_->excludes_file, &work_tree_->info_exclude}) {
        const std::string content =
            file->empty() ? "" : ReadRulesFile(AT_FDCWD, *file, *file, RulesLink::Followed, warn_);
        git_files_.Push(work_tree_->top, content);
    }
}

// Every folder from the top of the file system down to the one above the root, each judged
// by the rules of the folders above it before its own are read: a root inside an ignored
// folder hands out nothing.
void IgnoreRules::PushFoldersAbove() {
    if (resolved_.empty()) {
        return;  // the root is the top of the file system
    }
    std::vector<std::string> above{""};
    for (std::size_t slash = resolved_.find('/'); slash != std::string::npos;
         slash = resolved_.find('/', slash + 1)) {
        above.push_back(resolved_.substr(0, slash));
    }
    for (const std::string& folder : above) {
        root_ignored_ = root_ignored_ || (!folder.empty() && IgnoresResolved(folder + "/"));
        const std::string path = "/" + folder;
        const UniqueFd handle(Sys().open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC, 0));
        if (!handle.valid()) {
            throw OpenError(path, errno);
        }
        Enter(handle.get(), folder, path);
    }
    root_ignored_ = root_ignored_ || IgnoresResolved(resolved_ + "/");
}

void IgnoreRules::Enter(int folder, const std::string& path, const std::string& listed) {
    ignore_files_.Push(path, ReadRulesFile(folder, kIgnoreFileName,
                                           JoinedPath(listed, kIgnoreFileName),
                                           RulesLink::Refused, warn_));
    const bool in_git = work_tree_ && InWorkTree(path, work_tree_->top);
    git_files_.Push(path, in_git ? ReadRulesFile(folder, kGitIgnoreFileName,
                                                 JoinedPath(listed, kGitIgnoreFileName),
                                                 RulesLink::Refused, warn_)
                                 : "");
}

void IgnoreRules::Leave() {
    ignore_files_.Pop();
    git_files_.Pop();
}

IgnoreRules::FolderScope::FolderScope(IgnoreRules* rules, int folder, const std::string& path,
                                      const std::string& listed)
    : rules_(rules) {
    if (rules_ != nullptr) {
        rules_->Enter(folder, JoinedPath(rules_->resolved_, path), listed);
    }
}

IgnoreRules::FolderScope::~FolderScope() {
    if (rules_ != nullptr) {
        rules_->Leave();
    }
}

bool IgnoreRules::Ignores(const std::string& path) const {
    return root_ignored_ || IgnoresResolved(JoinedPath(resolved_, path));
}

bool IgnoreRules::IgnoresResolved(const std::string& path) const {
    switch (ignore_files_.Judge(path)) {
        case Verdict::Ignored:
            return true;
        case Verdict::Kept:
            return false;
        case Verdict::Silent:
            break;
    }
    return git_files_.Judge(path) == Verdict::Ignored;
}

}  // namespace quorvex
