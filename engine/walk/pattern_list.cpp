#include "walk/pattern_list.h"

#include <git2.h>
#include <git2/sys/repository.h>

namespace quorvex {
namespace {

Repository RepositoryWithoutFolder() {
    git_repository* repository = nullptr;
    if (git_repository_new(&repository) < 0) {
        ThrowGitFailure("rules");
    }
    Repository owned(repository);
    // Without a configuration of its own, libgit2 would read the user's (core.ignoreCase).
    git_config* empty = nullptr;
    if (git_config_new(&empty) < 0) {
        ThrowGitFailure("rules");
    }
    const int set = git_repository_set_config(repository, empty);
    git_config_free(empty);
    if (set < 0) {
        ThrowGitFailure("rules");
    }
    return owned;
}

}  // namespace

PatternList::PatternList(bool hit_when_unmatched)
    : repository_(RepositoryWithoutFolder()), first_rule_(hit_when_unmatched ? "*\n" : "!*\n") {
    Assign("");
}

void PatternList::Assign(std::string_view rules) {
    const std::string all = std::string(first_rule_) + std::string(rules);
    if (git_ignore_clear_internal_rules(repository_.get()) < 0 ||
        git_ignore_add_rule(repository_.get(), all.c_str()) < 0) {
        ThrowGitFailure("rules");
    }
}

bool PatternList::Hits(const std::string& path) const {
    int hit = 0;
    if (git_ignore_path_is_ignored(&hit, repository_.get(), path.c_str()) < 0) {
        ThrowGitFailure(path);
    }
    return hit != 0;
}

}  // namespace quorvex
