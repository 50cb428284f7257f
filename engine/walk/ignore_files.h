#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "walk/pattern_list.h"

namespace quorvex {

// What the .ignore files on the way to a path say of it.
enum class Verdict {
    Ignored,
    Kept,    // a !RULE matched last: it overrules git's rules
    Silent,  // no rule matched
};

// The rules of the .ignore files of the folders from the file system's root down to the
// folder being walked, one file a level, matched from "/" (paths here have no leading "/").
// The last rule that matches a path decides, so a deeper file's rules, added later,
// overrule a shallower one's, as ripgrep has it.
class IgnoreFiles {
  public:
    IgnoreFiles();

    // The content of the .ignore file of `folder` ("" for "/"); Pop() takes it back.
    void Push(std::string_view folder, std::string_view content);
    void Pop();

    // `path` ends in "/" for a folder.
    Verdict Judge(const std::string& path) const;

  private:
    void Reassign();

    std::vector<std::string> levels_;  // the rules of each file, as RulesFromFolder gives them
    bool any_rules_ = false;
    PatternList ignoring_;  // a path no rule matches is not hit
    PatternList keeping_;   // a path no rule matches is hit
};

}  // namespace quorvex
