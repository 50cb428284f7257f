/*
 * Decides which entries of a walk are ignored, from two stacks of rules that grow and shrink
 * together as folders are entered and left. The constructor resolves the root, finds its git work
 * tree, and fills the stacks with git's own files and then with those of the folders above the
 * root. From there FolderScope objects add and remove the levels of the folders being walked, the
 * root included. Ignores asks the .ignore stack first and git's stack only if that one is silent.
 * Paths on the stacks are real paths without the leading "/".
 */
#include "walk/ignore_rules.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <utility>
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

// Whether a folder's listing, in the byte order of its names, holds `name`.
bool Lists(const std::vector<FolderEntry>& entries, std::string_view name) {
    // The binary search relies on the listing being sorted by name; in any other order an ignore
    // file that is there could be missed.
    const auto entry = std::lower_bound(
        entries.begin(), entries.end(), name,
        [](const FolderEntry& listed, std::string_view sought) { return listed.name < sought; });
    return entry != entries.end() && entry->name == name;
}

// Whether `folder` (no leading "/") lies in the work tree at or below its top `top`.
bool InWorkTree(const std::string& folder, const std::string& top) {
    // The "/" is added so that a top "a/b" doesn't claim its sibling "a/bc". An empty top is the
    // file system's own and holds every folder.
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
    // Git's files go in first because later levels weigh more: any .gitignore pushed afterwards
    // can overrule them.
    PushGitFiles();
    PushFoldersAbove();
}

void IgnoreRules::PushGitFiles() {
    if (!work_tree_) {
        return;
    }
    const std::optional<uid_t> excludes_owner =
        work_tree_->excludes_file_set_by_repository ? work_tree_->foreign_owner : std::nullopt;
    // The order sets the weight: info_exclude is pushed second and so overrules excludes_file.
    // These two levels are never popped.
    const std::pair<const std::string*, std::optional<uid_t>> files[] = {
        {&work_tree_->excludes_file, excludes_owner},
        {&work_tree_->info_exclude, work_tree_->foreign_owner}};
    for (const auto& [file, owner] : files) {
        const std::string content =
            file->empty()
                ? ""
                : ReadRulesFile(AT_FDCWD, *file, *file, RulesLink::Followed, warn_, owner);
        PushWithin(git_files_, work_tree_->top, content, *file);
    }
}

// Every folder from the top of the file system down to the one above the root, each judged
// by the rules of the folders above it before its own are read: a root inside an ignored
// folder hands out nothing.
void IgnoreRules::PushFoldersAbove() {
    if (resolved_.empty()) {
        return;  // the root is the top of the file system
    }
    // For "home/u/src" this gives "", "home" and "home/u". The root is left out, as its own files
    // are read when the walk enters it.
    std::vector<std::string> above{""};
    for (std::size_t slash = resolved_.find('/'); slash != std::string::npos;
         slash = resolved_.find('/', slash + 1)) {
        above.push_back(resolved_.substr(0, slash));
    }
    for (const std::string& folder : above) {
        root_ignored_ = root_ignored_ || (!folder.empty() && IgnoresResolved(folder + "/"));
        const std::string path = "/" + folder;
        // O_PATH yields a handle to look files up from without needing read permission on the
        // folder itself.
        const UniqueFd handle(Sys().open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC, 0));
        if (!handle.valid()) {
            throw OpenError(path, errno);
        }
        Enter(handle.get(), folder, path, Present{});  // not listed: looked up
    }
    // The root is judged last, once the rules of every folder above it are in place. The "/" at
    // its end lets rules for folders match it.
    root_ignored_ = root_ignored_ || IgnoresResolved(resolved_ + "/");
}

// Pushes one level on each stack even where a file is absent or the folder lies outside the work
// tree. Leave pops both without asking, so skipping a push here would make it drop another
// folder's rules.
void IgnoreRules::Enter(int folder, const std::string& path, const std::string& listed,
                        Present present) {
    const std::string ignore_file = JoinedPath(listed, kIgnoreFileName);
    PushWithin(ignore_files_, path,
               present.ignore_file
                   ? ReadRulesFile(folder, kIgnoreFileName, ignore_file, RulesLink::Refused, warn_)
                   : "",
               ignore_file);
    const bool in_git = work_tree_ && InWorkTree(path, work_tree_->top);
    const std::string git_file = JoinedPath(listed, kGitIgnoreFileName);
    PushWithin(git_files_, path,
               in_git && present.git_ignore_file
                   ? ReadRulesFile(folder, kGitIgnoreFileName, git_file, RulesLink::Refused, warn_)
                   : "",
               git_file);
}

void IgnoreRules::PushWithin(IgnoreFiles& stack, const std::string& folder,
                             std::string_view content, const std::string& path) {
    IgnoreRuleList rules(content);
    // The limit covers both stacks together: with 9990 rules held, a file of 10 still fits and one
    // of 11 is dropped whole. An empty list is pushed in its place, to keep the stacks level.
    if (ignore_files_.RulesHeld() + git_files_.RulesHeld() + rules.size() > kMostRulesInForce) {
        if (warn_) {
            warn_("\"" + path + "\" would take the ignore rules in force past " +
                  std::to_string(kMostRulesInForce) + ": the rules in it are not applied");
        }
        rules = IgnoreRuleList();
    }
    stack.Push(folder, std::move(rules));
}

void IgnoreRules::Leave() {
    ignore_files_.Pop();
    git_files_.Pop();
}

// Ties Enter and Leave to a scope's lifetime. Scopes must end in the reverse order of their start,
// since Leave takes off whatever is on top, and `rules` must outlive them.
IgnoreRules::FolderScope::FolderScope(IgnoreRules* rules, int folder, const std::string& path,
                                      const std::string& listed,
                                      const std::vector<FolderEntry>& entries)
    : rules_(rules) {
    if (rules_ != nullptr) {
        rules_->Enter(folder, JoinedPath(rules_->resolved_, path), listed,
                      {Lists(entries, kIgnoreFileName), Lists(entries, kGitIgnoreFileName)});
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

// A !RULE in an .ignore file returns false here before git's rules are asked, so it can bring back
// what a .gitignore leaves out. From git's stack, Kept and Silent come to the same: not ignored.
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
