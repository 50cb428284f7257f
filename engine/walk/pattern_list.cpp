/*
 * Matches paths against rules held in an in-memory libgit2 repository. Assign clears the earlier
 * rules and adds the new ones as one text with first_rule_ in front, so that a later line that
 * matches overrules it.
 */
#include "walk/pattern_list.h"

#include <git2/sys/repository.h>

#include "walk/git_calls.h"

namespace quorvex {
namespace {

Repository RepositoryWithoutFolder() {
    git_repository* repository = nullptr;
    if (Git().repository_new(&repository) < 0) {
        ThrowGitFailure("rules");
    }
    Repository owned(repository);
    // Without a configuration of its own, libgit2 would read the user's (core.ignoreCase).
    git_config* empty = nullptr;
    if (Git().config_new(&empty) < 0) {
        ThrowGitFailure("rules");
    }
    const int set = Git().repository_set_config(repository, empty);
    // The repository takes its own reference to the configuration, so this one is released whether
    // the call succeeded or not, and before the throw below.
    Git().config_free(empty);
    if (set < 0) {
        ThrowGitFailure("rules");
    }
    return owned;
}

}  // namespace

PatternList::PatternList(bool hit_when_unmatched)
    : repository_(RepositoryWithoutFolder()), first_rule_(hit_when_unmatched ? "*\n" : "!*\n") {
    // Puts the first rule in place, so that Hits() answers `hit_when_unmatched` even before any
    // rules are assigned.
    Assign("");
}

void PatternList::Assign(std::string_view rules) {
    const std::string all = std::string(first_rule_) + std::string(rules);
    if (Git().ignore_clear_internal_rules(repository_.get()) < 0 ||
        Git().ignore_add_rule(repository_.get(), all.c_str()) < 0) {
        ThrowGitFailure("rules");
    }
}

bool PatternList::Hits(const std::string& path) const {
    int hit = 0;
    if (Git().ignore_path_is_ignored(&hit, repository_.get(), path.c_str()) < 0) {
        ThrowGitFailure(path);
    }
    return hit != 0;
}

}  // namespace quorvex
