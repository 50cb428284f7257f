// The walk's ignore rules held to git itself on generated trees and rules: each seed makes a
// small tree and ignore files of every form; git lists what it keeps, the walk must hand out
// the same. Trees with .ignore files, which git does not read, are held to a second, slow
// reading of the rules instead (reference_ignore.h), itself held to git on git's own trees.

#include <gtest/gtest.h>
#include <stdio.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <utility>

#include "ignore_case_generator.h"
#include "reference_ignore.h"
#include "test_files.h"
#include "walk/walk.h"
#include "walk_trees.h"

namespace quorvex {
namespace {

namespace fs = std::filesystem;

using testing::FilesGitKeeps;
using testing::IgnoreCase;
using testing::TempDir;
using testing::WriteFileBytes;

using Paths = std::set<std::string>;

// Enough for every form of rule to meet every kind of name many times over, in a second.
constexpr std::uint32_t kGitSeeds = 300;
constexpr std::uint32_t kDotIgnoreSeeds = 200;
// After this many failing seeds the rest are only counted: the first ones tell the fault.
constexpr int kSeedsShown = 4;

std::string Within(const std::string& folder, const std::string& name) {
    return folder.empty() ? name : folder + "/" + name;
}

// A git repository made by hand (what `git init` makes and git needs to find one), its
// core.excludesFile set so that the user's own settings play no part.
void MakeRepository(const fs::path& top, const fs::path& excludes_file,
                    const std::string& info_exclude) {
    fs::create_directories(top / ".git/objects");
    fs::create_directories(top / ".git/refs");
    fs::create_directories(top / ".git/info");
    WriteFileBytes((top / ".git/HEAD").string(), "ref: refs/heads/main\n");
    WriteFileBytes((top / ".git/config").string(),
                   "[core]\n\trepositoryformatversion = 0\n\tbare = false\n"
                   "\tignorecase = false\n\texcludesFile = " +
                       excludes_file.string() + "\n");
    WriteFileBytes((top / ".git/info/exclude").string(), info_exclude);
}

// Every file of the case, its ignore files among them, as git and the walk see files.
Paths EveryFile(const IgnoreCase& ignore_case) {
    Paths files = ignore_case.files;
    for (const auto& [folder, content] : ignore_case.git_ignores) {
        files.insert(Within(folder, ".gitignore"));
    }
    for (const auto& [folder, content] : ignore_case.dot_ignores) {
        files.insert(Within(folder, ".ignore"));
    }
    return files;
}

void Build(const fs::path& top, const fs::path& excludes_file, const IgnoreCase& ignore_case) {
    MakeRepository(top, excludes_file, ignore_case.info_exclude);
    WriteFileBytes(excludes_file.string(), ignore_case.excludes_file);
    for (const std::string& file : ignore_case.files) {
        fs::create_directories((top / file).parent_path());
        WriteFileBytes((top / file).string(), "text\n");
    }
    for (const auto& [folder, content] : ignore_case.git_ignores) {
        WriteFileBytes((top / Within(folder, ".gitignore")).string(), content);
    }
    for (const auto& [folder, content] : ignore_case.dot_ignores) {
        WriteFileBytes((top / Within(folder, ".ignore")).string(), content);
    }
}

Paths FilesTheWalkHandsOut(const fs::path& top) {
    WalkOptions options;
    options.hidden = true;
    Paths files;
    const std::string prefix = top.string() + "/";
    WalkFolder(top.string(), options,
               [&](const WalkedFile& file) { files.insert(file.path.substr(prefix.size())); });
    return files;
}

testing::ReferenceRules RulesOf(const IgnoreCase& ignore_case) {
    return {ignore_case.excludes_file, ignore_case.info_exclude, ignore_case.git_ignores,
            ignore_case.dot_ignores};
}

std::string Difference(const char* first_name, const Paths& first, const char* second_name,
                       const Paths& second) {
    std::string text;
    for (const std::string& path : first) {
        if (!second.contains(path)) {
            text += std::string("    kept by ") + first_name + " only: " + path + "|\n";
        }
    }
    for (const std::string& path : second) {
        if (!first.contains(path)) {
            text += std::string("    kept by ") + second_name + " only: " + path + "|\n";
        }
    }
    return text;
}

// QUORVEX_IGNORE_SEED=S runs the one seed S (as a failure names it), QUORVEX_IGNORE_SEEDS=N
// as many seeds as N from the usual first one, for a longer search.
std::pair<std::uint32_t, std::uint32_t> SeedsToRun(std::uint32_t first, std::uint32_t count) {
    if (const char* one = std::getenv("QUORVEX_IGNORE_SEED")) {
        return {static_cast<std::uint32_t>(std::stoul(one)), 1};
    }
    if (const char* many = std::getenv("QUORVEX_IGNORE_SEEDS")) {
        return {first, static_cast<std::uint32_t>(std::stoul(many))};
    }
    return {first, count};
}

// Runs every seed from `first` on, up to `count`, through `check`, which returns what went
// wrong with one ("" for nothing); shows the first few failures whole.
template <class Check>
void ForEverySeed(std::uint32_t usual_first, std::uint32_t usual_count, bool with_dot_ignore,
                  const Check& check) {
    const auto [first, count] = SeedsToRun(usual_first, usual_count);
    TempDir dir;
    int failures = 0;
    for (std::uint32_t seed = first; seed < first + count; ++seed) {
        const IgnoreCase ignore_case = testing::GenerateIgnoreCase(seed, with_dot_ignore);
        const fs::path top = dir.path() / "tree";
        Build(top, dir.path() / "excludes", ignore_case);
        const std::string fault = check(ignore_case, top);
        fs::remove_all(top);
        if (!fault.empty() && ++failures <= kSeedsShown) {
            ADD_FAILURE() << testing::Described(ignore_case) << fault;
        }
    }
    EXPECT_EQ(failures, 0) << "seeds that failed, of " << count;
}

TEST(GeneratedAgainstGit, TheWalkKeepsWhatGitKeeps) {
    ForEverySeed(1, kGitSeeds, false, [](const IgnoreCase& ignore_case, const fs::path& top) {
        const Paths git = FilesGitKeeps(top);
        const Paths walk = FilesTheWalkHandsOut(top);
        const Paths reference =
            testing::ReferenceKept(EveryFile(ignore_case), RulesOf(ignore_case));
        std::string fault;
        if (walk != git) {
            fault += "the walk departs from git:\n" + Difference("git", git, "the walk", walk);
        }
        if (reference != git) {
            fault += "the test's reference reading departs from git:\n" +
                     Difference("git", git, "the reference", reference);
        }
        return fault;
    });
}

// A .ignore rule overrules git's, a deeper .ignore file a shallower one: the walk is held to
// the reference reading, which the test above holds to git wherever git's files decide.
TEST(GeneratedAgainstGit, DotIgnoreRulesWinOverGitsAsTheReferenceReadsThem) {
    ForEverySeed(
        100001, kDotIgnoreSeeds, true, [](const IgnoreCase& ignore_case, const fs::path& top) {
            const Paths walk = FilesTheWalkHandsOut(top);
            const Paths reference =
                testing::ReferenceKept(EveryFile(ignore_case), RulesOf(ignore_case));
            return walk == reference ? std::string()
                                     : "the walk departs from the reference:\n" +
                                           Difference("the reference", reference, "the walk", walk);
        });
}

}  // namespace
}  // namespace quorvex
