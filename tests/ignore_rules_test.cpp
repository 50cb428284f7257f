// The walk's own reading of ignore rules: the glob matcher on its own, the walk held to what
// git itself ignores in the same tree, and ignore files that are made to hurt.

#include "walk/ignore_rules.h"

#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/stream_errors.h"
#include "test_files.h"
#include "walk/glob_match.h"
#include "walk/walk.h"
#include "walk_trees.h"

namespace quorvex {
namespace {

using testing::FilesGitKeeps;
using testing::TempDir;
using testing::WriteFileBytes;

namespace fs = std::filesystem;

struct GlobCase {
    const char* pattern;
    const char* text;
    bool matches;
};

TEST(GlobMatcher, MatchesAsGitsWildmatchDoesForPaths) {
    const std::string long_name(200, 'a');
    const std::string long_pattern = "*a*a*a*a*a*a*a*a*a*a*a*a*b";
    const GlobCase cases[] = {
        {"abc", "abc", true},
        {"abc", "abcd", false},
        {"*.log", "x.log", true},
        {"*.log", "d/x.log", false},  // "*" stops at "/"
        {"*/x", "d/x", true},
        {"*/x", "d/e/x", false},
        {"a?c", "abc", true},
        {"a?c", "a/c", false},
        {"[a-c]x", "bx", true},
        {"[!a-c]x", "dx", true},
        {"[!a-c]x", "bx", false},
        {"[^a-c]x", "/x", false},  // a class never matches "/"
        {"[]]", "]", true},
        {"[a-]", "-", true},
        {"[c-a]", "c", true},  // a reversed range: its start alone
        {"[c-a]", "b", false},
        {"[[:digit:]]z", "7z", true},
        {"[[:alpha:]]z", "7z", false},
        {"[[:nope:]]", "n", false},  // an unknown class matches nothing
        {"[ab", "a", false},         // nor does an open bracket
        {"[[:a]", "a", true},        // no ":" before the "]": "[" and ":" are members
        {"[[:a]", ":", true},
        {"[[:]]", ":]", true},
        {"a\\*", "a*", true},
        {"a\\*", "ab", false},
        {"a\\", "a", false},
        {"**/z", "z", true},
        {"**/z", "q/r/z", true},
        {"a/**/b", "a/b", true},
        {"a/**/b", "a/x/y/b", true},
        {"a/**/b", "ab", false},
        {"a/**", "a/x/y", true},
        {"a/**", "a", false},
        {"a**b", "axxb", true},
        {"a**b", "ax/xb", false},  // not between slashes: a "*"
        {"**", "any/thing", true},
        {"**\\/z", "q/r/z", true},  // an escaped "/" after "**": at least one folder
        {"**\\/z", "z", false},
        {"a/**\\/z", "a/z", false},
        {"a/**\\/z", "a/q/z", true},
        {"\xD6\xD0*", "\xD6\xD0\xCE\xC4.txt", true},  // bytes are bytes
    };
    for (const GlobCase& c : cases) {
        EXPECT_EQ(GlobMatcher(c.pattern).Matches(c.text), c.matches)
            << c.pattern << " against " << c.text;
    }
    // A rule with a "/" is read as git reads it: a "**" right after its literal start counts
    // as one at the start.
    const GlobCase path_rule_cases[] = {
        {"x**/y", "x/m/n/y", true}, {"x**/y", "xa/y", true},      {"x**/y", "xy", true},
        {"x**/y", "x/y/z", false},  {"x*?**/y", "xa/b/y", false},
    };
    for (const GlobCase& c : path_rule_cases) {
        EXPECT_EQ(GlobMatcher(c.pattern, GlobMatcher::Read::PathRule).Matches(c.text), c.matches)
            << c.pattern << " against " << c.text << ", as a path rule";
    }
    EXPECT_FALSE(GlobMatcher("x**/y").Matches("x/m/n/y"));
    // Exponential for a backtracking matcher; linear here.
    EXPECT_FALSE(GlobMatcher(long_pattern).Matches(long_name));
    EXPECT_TRUE(GlobMatcher(long_pattern).Matches(long_name + "b"));
}

std::set<std::string> FilesTheWalkHandsOut(const fs::path& root) {
    WalkOptions options;
    options.hidden = true;
    std::set<std::string> files;
    const std::string prefix = root.string() + "/";
    WalkFolder(root.string(), options,
               [&](const WalkedFile& file) { files.insert(file.path.substr(prefix.size())); });
    return files;
}

const std::vector<std::string> kTreeFiles = {
    "a.log",
    "keep.log",
    "b.txt",
    "top.txt",
    "sub/top.txt",
    "build/x.txt",
    "sub/build/y.txt",
    "other/build",
    "a/b.txt",
    "x/a/b.txt",
    "deep/q/deep",
    "q/deep/z.txt",
    "x/y.txt",
    "x/m/n/y.txt",
    "docs/r/s.txt",
    "f.o",
    "g.a",
    "h.c",
    "z.c",
    "1.md",
    "ab.md",
    "#hash",
    "trail ",
    "name with space",
    "d/e/f.txt",
    "d/g.txt",
    "sub/anchored.txt",
    "sub/n/anchored.txt",
    "sub/i.tmp",
    "sub/important.tmp",
    "sub/nested/k.txt",
    "mid/mid.txt",
    "m/i/mid.txt",
    "caseA.TXT",
    "weird[1].txt",
    "sub/n/w.txt",
    "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaac",
    "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaab",
};

struct GitRulesCase {
    const char* name;
    std::map<std::string, std::string> ignore_files;  // path in the tree, content
};

class AgainstGit : public ::testing::TestWithParam<GitRulesCase> {};

// The same tree under each set of rules: the walk hands out exactly the files git keeps.
TEST_P(AgainstGit, TheWalkKeepsWhatGitKeeps) {
    TempDir dir;
    const fs::path repository = dir.path() / "repository";
    fs::create_directory(repository);
    testing::MakeRepository(repository.string(), "");
    for (const std::string& file : kTreeFiles) {
        fs::create_directories((repository / file).parent_path());
        WriteFileBytes((repository / file).string(), "text\n");
    }
    for (const auto& [path, content] : GetParam().ignore_files) {
        fs::create_directories((repository / path).parent_path());
        WriteFileBytes((repository / path).string(), content);
    }
    const std::set<std::string> kept_by_git = FilesGitKeeps(repository);
    ASSERT_FALSE(kept_by_git.empty());
    EXPECT_EQ(FilesTheWalkHandsOut(repository), kept_by_git);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, AgainstGit,
    ::testing::Values(
        GitRulesCase{"NamesNegationFoldersAnchors",
                     {{".gitignore", "*.log\n!keep.log\nbuild/\n/top.txt\n"}}},
        GitRulesCase{"PathsAndDoubleStars",
                     {{".gitignore", "a/b.txt\n**/deep\nx/**/y.txt\ndocs/**\n"}}},
        GitRulesCase{
            "ClassesEscapesAndSpaces",
            {{".gitignore", "*.[oa]\n[!a-m]*.c\n?.md\n\\#hash\ntrail\\ \nname with space  \n"}}},
        GitRulesCase{"NoReincludingInsideAnIgnoredFolder", {{".gitignore", "d/\n!d/e/f.txt\n"}}},
        GitRulesCase{"NestedFilesOverrule",
                     {{".gitignore", "*.tmp\n/anchored.txt\n"},
                      {"sub/.gitignore", "!important.tmp\n/anchored.txt\nnested/\n"}}},
        GitRulesCase{"CaseAndBrackets", {{".gitignore", "*/mid.txt\n*.TXT\nweird\\[1\\].txt\n"}}},
        GitRulesCase{"DoubleStarRightAfterTheLiteralStart", {{".gitignore", "x**/y.txt\n"}}},
        GitRulesCase{"DoubleStarBeforeAnEscapedSlash", {{".gitignore", "**\\/y.txt\n"}}},
        GitRulesCase{"ReversedRange", {{".gitignore", "[b-a]*.txt\n"}}},
        GitRulesCase{"ClassNameWithoutItsColon", {{".gitignore", "[[:a]b.md\n"}}},
        GitRulesCase{"EverythingButTextFiles", {{".gitignore", "*\n!*/\n!*.txt\n"}}},
        GitRulesCase{"FilesButNotFolders", {{".gitignore", "build\n!build/\n"}}},
        GitRulesCase{"TopLevelButOneFolder", {{".gitignore", "/*\n!/sub\n"}}},
        GitRulesCase{"DeepFolderRules",
                     {{".gitignore", "**/n/*.txt\nq/**\n"}, {"x/.gitignore", "m/\n"}}},
        // (No rule of many stars here: git's own matcher takes minutes on one.)
        GitRulesCase{"CrlfCommentsAndBlanks",
                     {{".gitignore", "\xEF\xBB\xBF# comment\r\n\r\n*.md\r\n!ab.md\r\n"}}}),
    [](const ::testing::TestParamInfo<GitRulesCase>& info) { return info.param.name; });

struct HostileIgnoreFile {
    const char* name;
    void (*make)(const fs::path& path);
    const char* warning;
};

class HostileIgnoreFiles : public ::testing::TestWithParam<HostileIgnoreFile> {};

// A .gitignore or .ignore that is a fifo, a link or huge: the walk neither hangs, nor follows
// the link, nor reads it whole; it passes the file over and says so.
TEST_P(HostileIgnoreFiles, ArePassedOverWithAWarning) {
    const HostileIgnoreFile& hostile = GetParam();
    for (const char* name : {".gitignore", ".ignore"}) {
        SCOPED_TRACE(name);
        TempDir dir;
        const fs::path root = dir.path() / "tree";
        fs::create_directories(root / "sub");
        testing::MakeRepository(root.string(), "");
        WriteFileBytes((root / "sub/a.log").string(), "x\n");
        WriteFileBytes((dir.path() / "rules").string(), "*.log\n");
        hostile.make(root / "sub" / name);
        WalkOptions options;
        std::vector<std::string> warnings;
        options.warn = [&](const std::string& message) { warnings.push_back(message); };
        std::vector<std::string> files;
        WalkFolder(root.string(), options,
                   [&](const WalkedFile& file) { files.push_back(file.path); });
        EXPECT_EQ(files, std::vector<std::string>{(root / "sub/a.log").string()});
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_EQ(warnings[0], "\"" + (root / "sub" / name).string() + "\" is " + hostile.warning +
                                   ": the rules in it are not applied");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, HostileIgnoreFiles,
    ::testing::Values(
        HostileIgnoreFile{"Fifo", [](const fs::path& path) { ::mkfifo(path.c_str(), 0644); },
                          "no regular file"},
        HostileIgnoreFile{"Link",
                          [](const fs::path& path) {
                              fs::create_symlink(
                                  path.parent_path().parent_path().parent_path() / "rules", path);
                          },
                          "a symbolic link"},
        HostileIgnoreFile{"Huge",
                          [](const fs::path& path) {
                              WriteFileBytes(path.string(), "*.log\n" + std::string(1 << 20, '#'));
                          },
                          "larger than 1 MiB"}),
    [](const ::testing::TestParamInfo<HostileIgnoreFile>& info) { return info.param.name; });

// A .ignore rule overrules git's, also where it keeps a folder a deeper .gitignore ignores.
TEST(IgnoreFileRules, WhitelistInDotIgnoreKeepsAFolderADeeperGitignoreIgnores) {
    TempDir dir;
    const fs::path root = dir.path() / "tree";
    fs::create_directories(root / "d/e");
    testing::MakeRepository(root.string(), "");
    WriteFileBytes((root / ".ignore").string(), "!d/e/\n");
    WriteFileBytes((root / "d/.gitignore").string(), "e/\n");
    WriteFileBytes((root / "d/e/x.txt").string(), "x\n");
    EXPECT_EQ(testing::Walked(root.string()), testing::Listing{"d/e/x.txt"});
}

// A stop asked for ends a walk wherever it is, also where it hands nothing out.
TEST(IgnoreFileRules, AStopEndsTheWalkBetweenEntries) {
    TempDir dir;
    for (int i = 0; i < 50; ++i) {
        WriteFileBytes(dir.File("ignored" + std::to_string(i) + ".log"), "x\n");
    }
    WriteFileBytes(dir.File(".ignore"), "*.log\n");
    int asked = 0;
    WalkOptions options;
    options.stop_wanted = [&] { return ++asked == 10; };
    EXPECT_THROW(WalkFolder(dir.path().string(), options, [](const WalkedFile&) {}),
                 EConversionStopped);
    EXPECT_EQ(asked, 10);
}

// Root walking a work tree of someone else's applies its rules, and says so once.
TEST(IgnoreFileRules, SomeoneElsesWorkTreeIsNamedAndItsRulesApplied) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root, to give the work tree to another user";
    }
    TempDir dir;
    const fs::path root = dir.path() / "tree";
    fs::create_directory(root);
    testing::MakeRepository(root.string(), "");
    WriteFileBytes((root / ".gitignore").string(), "build/\n");
    fs::create_directory(root / "build");
    WriteFileBytes((root / "build/out.txt").string(), "x\n");
    WriteFileBytes((root / "a.txt").string(), "x\n");
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
        ASSERT_EQ(::lchown(entry.path().c_str(), 65534, 65534), 0);
    }
    ASSERT_EQ(::chown(root.c_str(), 65534, 65534), 0);
    WalkOptions options;
    std::vector<std::string> warnings;
    options.warn = [&](const std::string& message) { warnings.push_back(message); };
    std::vector<std::string> files;
    WalkFolder(root.string(), options, [&](const WalkedFile& file) { files.push_back(file.path); });
    EXPECT_EQ(files, std::vector<std::string>{(root / "a.txt").string()});
    EXPECT_EQ(warnings,
              std::vector<std::string>{"the git work tree \"" + fs::canonical(root).string() +
                                       "\" belongs to user 65534: its ignore rules "
                                       "are applied"});
}

// The owner of someone else's work tree chooses its repository's core.excludesFile and what
// lies in its git folder: root walking it reads those only where they are that owner's, so
// that the tree's owner cannot have root read one of root's files as ignore rules (and learn
// from what is converted whether a line of it is a name they guessed).
TEST(IgnoreFileRules, SomeoneElsesRepositoryCannotNameAFileOfTheCallersAsRules) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root, to give the work tree to another user";
    }
    constexpr uid_t kOwner = 65534;
    for (const bool owners_file : {false, true}) {
        SCOPED_TRACE(owners_file ? "the owner's own file" : "a file of root's");
        TempDir dir;
        const fs::path root = dir.path() / "tree";
        const fs::path rules = dir.path() / "rules";
        fs::create_directory(root);
        WriteFileBytes(rules.string(), "guessed.txt\n");
        testing::MakeRepository(root.string(), rules.string());
        WriteFileBytes((root / ".git/info/exclude").string(), "excluded.txt\n");
        for (const char* name : {"guessed.txt", "excluded.txt", "other.txt"}) {
            WriteFileBytes((root / name).string(), "x\n");
        }
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
            ASSERT_EQ(::lchown(entry.path().c_str(), kOwner, kOwner), 0);
        }
        ASSERT_EQ(::chown(root.c_str(), kOwner, kOwner), 0);
        if (owners_file) {
            ASSERT_EQ(::chown(rules.c_str(), kOwner, kOwner), 0);
        }
        WalkOptions options;
        std::vector<std::string> warnings;
        options.warn = [&](const std::string& message) { warnings.push_back(message); };
        const testing::Listing walked = testing::Walked(root.string(), options);
        if (owners_file) {
            EXPECT_EQ(walked, testing::Listing{"other.txt"});
            EXPECT_EQ(warnings.size(), 1u);
        } else {
            EXPECT_EQ(walked, (testing::Listing{"guessed.txt", "other.txt"}));
            ASSERT_EQ(warnings.size(), 2u);
            EXPECT_EQ(warnings[1], "\"" + rules.string() +
                                       "\" is of user 0, not of the work tree's owner: the "
                                       "rules in it are not applied");
        }
    }
}

// Huge ignore files nested deep: the rules in force are bounded, whatever the depth; a file
// that would take them past the bound is passed over with a warning, and a folder left gives
// its share back, so a sibling's own file applies again.
TEST(IgnoreFileRules, RulesInForceAreBoundedAndGivenBackOnLeaving) {
    const auto rules_naming = [](const std::string& ignored) {
        std::string content = ignored + "\n";  // four tenths of the bound, as rules
        for (std::size_t i = 1; i < IgnoreRules::kMostRulesInForce * 4 / 10; ++i) {
            content += "*.unused" + std::to_string(i) + "\n";
        }
        return content;
    };
    TempDir dir;
    const fs::path root = dir.path() / "tree";
    fs::create_directories(root / "a/b");
    fs::create_directories(root / "c");
    WriteFileBytes((root / ".ignore").string(), rules_naming("top.txt"));
    WriteFileBytes((root / "a/.ignore").string(), rules_naming("a.txt"));
    WriteFileBytes((root / "a/b/.ignore").string(), rules_naming("b.txt"));
    WriteFileBytes((root / "c/.ignore").string(), rules_naming("c.txt"));
    for (const char* name : {"a/b/top.txt", "a/b/a.txt", "a/b/b.txt", "c/c.txt", "c/kept.txt"}) {
        WriteFileBytes((root / name).string(), "x\n");
    }
    WalkOptions options;
    std::vector<std::string> warnings;
    options.warn = [&](const std::string& message) { warnings.push_back(message); };
    EXPECT_EQ(testing::Walked(root.string(), options),
              (testing::Listing{"a/b/b.txt", "c/kept.txt"}));
    EXPECT_EQ(warnings, std::vector<std::string>{"\"" + (root / "a/b/.ignore").string() +
                                                 "\" would take the ignore rules in force past "
                                                 "10000: the rules in it are not applied"});
}

}  // namespace
}  // namespace quorvex
