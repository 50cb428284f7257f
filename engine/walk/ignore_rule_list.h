#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "walk/glob_match.h"

namespace quorvex {

// The rules of one ignore file (.gitignore, .ignore, .git/info/exclude, core.excludesFile),
// read as git reads them: one rule a line; blank lines and lines beginning with "#" give
// none; a byte-order mark at the start, a carriage return ending a line and trailing spaces
// not escaped with "\" are dropped. "!" in front negates a rule, "/" at its end makes it
// match folders only. A rule with no other "/" matches an entry's name at any depth below
// the file's folder; one with a "/" at its start or in its middle matches the entry's path
// below that folder. Memory and time grow with the file's length only.
class IgnoreRuleList {
  public:
    IgnoreRuleList() = default;
    explicit IgnoreRuleList(std::string_view content);
    // One rule, for a list built a rule at a time (a walk's globs).
    void Add(std::string_view line);

    bool empty() const { return rules_.empty(); }
    std::size_t size() const { return rules_.size(); }

    // What the last rule that matches says of `path` (below the file's folder, no "/" at
    // either end): true ignored, false kept by a !RULE; nothing when no rule matches.
    std::optional<bool> Decide(std::string_view path, bool is_folder) const;

  private:
    struct Rule {
        GlobMatcher glob;
        bool negated;
        bool folders_only;
        bool by_name;
    };

    std::vector<Rule> rules_;
};

}  // namespace quorvex
