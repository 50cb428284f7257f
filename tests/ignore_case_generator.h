#pragma once

#include <cstdint>
#include <map>
#include <random>
#include <set>
#include <string>

namespace quorvex::testing {

// A small tree of files and the ignore files over it, drawn from a seed: folders up to four
// deep, names with dots, spaces, "#", "!", brackets, Chinese, a trailing space and upper and
// lower case pairs, and rules of every form an ignore file may hold (names, anchored paths,
// "**", "*", "?", classes, escapes, negations, folders only, comments, blank lines, CRLF).
struct IgnoreCase {
    std::uint32_t seed = 0;
    std::set<std::string> files;    // below the top, the ignore files not among them
    std::set<std::string> folders;  // every folder on the way to a file
    std::map<std::string, std::string> git_ignores;  // by folder ("" for the top): content
    std::map<std::string, std::string> dot_ignores;  // .ignore files, by folder
    std::string info_exclude;
    std::string excludes_file;
    std::string walked;  // the folder walked, below the top ("" for the top itself)
};

// `with_dot_ignore`: .ignore files too, besides git's.
IgnoreCase GenerateIgnoreCase(std::uint32_t seed, bool with_dot_ignore);

// The case told so that a person can rebuild it: the seed, the files, and each ignore file's
// lines with carriage returns, trailing spaces and the lack of a last newline shown.
std::string Described(const IgnoreCase& ignore_case);

}  // namespace quorvex::testing
