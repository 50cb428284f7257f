#pragma once

#include <string>
#include <string_view>

namespace quorvex {

// The lines of an ignore file in `folder` (a path below the base that rules are matched
// from, without a "/" at either end; "" for the base itself) as rules matched from the
// base, for a list that holds the rules of several folders' files. libgit2 gives no way to
// add rules that belong to a folder, so the folder goes into each rule:
//   NAME (no "/" but at its end)   ->  /FOLDER/**/NAME   at any depth below the folder
//   A/B or /A                      ->  /FOLDER/A/B, /FOLDER/A
// with !, a folder-only "/" at the end and the rest of the line kept, and the characters
// of the folder's names that rules give a meaning to escaped. Blank lines, comments and
// lines that hold a zero byte give no rule.
std::string RulesFromFolder(std::string_view content, std::string_view folder);

}  // namespace quorvex
