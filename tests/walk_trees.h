#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "walk/walk.h"

namespace quorvex::testing {

// One thing in a fixture tree, at a path below the tree's top.
struct Node {
    enum Kind { kFile, kLink, kFifo, kSocket } kind;
    std::string path;
    std::string data;  // a file's content, a link's target
};

Node File(std::string path, std::string content = "text\n");
Node Link(std::string path, std::string target);
Node Fifo(std::string path);
Node Socket(std::string path);

// Makes the nodes below `top`, and the folders on their way.
void Build(const std::filesystem::path& top, const std::vector<Node>& tree);

// Makes `path` a git work tree; `excludes_file`, when given, its core.excludesFile.
void MakeRepository(const std::string& path, const std::string& excludes_file = "");

// What `git ls-files --others --exclude-standard` lists in the work tree at `top`: every
// file git does not ignore, by its path below `top`.
std::set<std::string> FilesGitKeeps(const std::filesystem::path& top);

using Listing = std::vector<std::string>;

// The files a walk of `root` hands out, by their paths below the root, binary ones marked
// " (binary)".
Listing Walked(const std::string& root, const WalkOptions& options = {});

WalkOptions Hidden();
WalkOptions NoIgnore();
WalkOptions Globs(std::vector<std::string> globs);

// A tree, the options of its walk and what the walk must hand out.
struct TreeCase {
    const char* name;
    std::vector<Node> tree;  // below a temporary folder
    WalkOptions options;
    Listing expected;
    std::string walked = "";         // below the temporary folder; "" for the folder itself
    std::string repository = "";     // made a git work tree before the tree is built; "" for none
    std::string excludes_file = "";  // set as the repository's core.excludesFile
};

// Its cases are instantiated where their concern is tested.
class WalkTrees : public ::testing::TestWithParam<TreeCase> {};

// Names each case of a parameterised test by its `name`, which says what failed.
struct CaseName {
    template <class Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
        return info.param.name;
    }
};

}  // namespace quorvex::testing
