#pragma once

#include <string>
#include <string_view>

#include "walk/git_library.h"

namespace quorvex {

// Rules in the syntax of .gitignore, matched by libgit2 against paths that belong to no
// repository: the rules of an in-memory repository with no folder and no configuration,
// so that no .gitignore, exclude file or setting of the user's takes part.
//
// The list always begins with a rule that matches every path. So every path is decided by
// this list, at its own level, never by a folder above it nor by the user's global
// excludes file; and libgit2 keeps every !RULE (it drops one without wildcards that no
// earlier rule of its list matches).
class PatternList {
  public:
    // `hit_when_unmatched`: what Hits() says of a path that no rule matches.
    explicit PatternList(bool hit_when_unmatched);

    // Puts `rules`, lines of .gitignore syntax, in place of the rules there were.
    void Assign(std::string_view rules);

    // Whether the last rule that matches `path` is a RULE rather than a !RULE. A folder's
    // path ends in "/", so that RULE/ matches it.
    bool Hits(const std::string& path) const;

  private:
    GitLibrary library_;
    Repository repository_;
    std::string_view first_rule_;
};

}  // namespace quorvex
