#pragma once

#include <map>
#include <set>
#include <string>
#include <string_view>

namespace quorvex::testing {

// A slow and plain second reading of ignore rules, written apart from the walk's, to hold
// the walk to where git itself cannot be asked (.ignore files). It reads a rule as git does:
// a pattern without "/" is matched against an entry's name, any other against its path below
// the file's folder, its literal start compared first and the rest matched by a backtracking
// wildmatch (so a "**" just after the literal start counts as one at the pattern's start,
// as in git).
bool ReferenceWildmatch(std::string_view pattern, std::string_view text, bool path);

// The ignore files of a tree, by their folder below the tree's top ("" for the top).
struct ReferenceRules {
    std::string excludes_file;                       // core.excludesFile's content
    std::string info_exclude;                        // .git/info/exclude's
    std::map<std::string, std::string> git_ignores;  // .gitignore files
    std::map<std::string, std::string> dot_ignores;  // .ignore files
};

// The files of `files` (paths below the top) that neither an ignored folder on their way
// nor a rule of their own leaves out: .ignore files decide first (a deeper one before a
// shallower one, the last matching rule of a file deciding), and git's files, in git's order,
// where no .ignore rule matches.
std::set<std::string> ReferenceKept(const std::set<std::string>& files,
                                    const ReferenceRules& rules);

}  // namespace quorvex::testing
