#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "walk/ignore_rule_list.h"

namespace quorvex {

// What the ignore files on the way to a path say of it.
enum class Verdict {
    Ignored,
    Kept,    // a !RULE matched last: it overrules rules of less weight
    Silent,  // no rule matched
};

// A stack of ignore files, each belonging to a folder (a path without "/" at either end, ""
// for the file system's top; paths here have no leading "/"), pushed as a walk enters the
// folder and popped as it leaves, so that only the rules of the folders on the way are held.
// A later file weighs more than an earlier one: the first file, from the last pushed back,
// that has a rule matching a path decides, by its last such rule (a deeper .gitignore
// overrules a shallower one, and git's own files weigh least when pushed first).
class IgnoreFiles {
  public:
    // The rules of an ignore file of `folder`; Pop() takes them back.
    void Push(std::string_view folder, IgnoreRuleList rules);
    void Push(std::string_view folder, std::string_view content) {
        Push(folder, IgnoreRuleList(content));
    }
    void Pop();
    // The rules of every file pushed and not yet popped.
    std::size_t RulesHeld() const { return rules_held_; }
    // `path` ends in "/" for a folder.
    Verdict Judge(const std::string& path) const;

  private:
    struct Level {
        std::string folder;
        IgnoreRuleList rules;
    };

    std::vector<Level> levels_;
    std::size_t rules_held_ = 0;
};

}  // namespace quorvex
