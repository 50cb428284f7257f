/*
 * Checks which files a walk leaves out because of ignore rules. Tables of small trees go through
 * the WalkTrees test, which builds each tree on disk and compares the walk's listing with the
 * expected one. A second table hands rule text straight to IgnoreFiles and asks for its verdict on
 * one path. The last test puts recording functions in place of four system calls for the length of
 * one walk, then reads two static lists to see which ignore files were looked up and which of them
 * were there.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "files/system_calls.h"
#include "test_files.h"
#include "walk/ignore_files.h"
#include "walk/walk.h"
#include "walk_trees.h"

namespace quorvex {
namespace {

using testing::CaseName;
using testing::File;
using testing::Listing;
using testing::Node;
using testing::NoIgnore;
using testing::TreeCase;
using testing::Walked;
using testing::WalkTrees;

// With both .gitignore files read, sub/only-top.txt stays because "/only-top.txt" is anchored at
// top, and d.md stays because "*.md" is a rule of sub alone. That same rule reaches down to
// sub/deeper/e.md, and "!keep.log" takes keep.log back from the "*.log" before it.
const std::vector<Node> kGitTree = {
    File("top/.gitignore", "*.log\n!keep.log\nbuild/\n/only-top.txt\n"),
    File("top/a.txt"),
    File("top/a.log"),
    File("top/keep.log"),
    File("top/only-top.txt"),
    File("top/build/x.txt"),
    File("top/sub/b.log"),
    File("top/sub/only-top.txt"),
    File("top/sub/.gitignore", "*.md\n"),
    File("top/sub/c.md"),
    File("top/d.md"),
    File("top/sub/deeper/e.md"),
};

// Every file of kGitTree below "top" but the .gitignore files, which are hidden.
const Listing kEveryGitTreeFile = {"a.log",           "a.txt",           "build/x.txt", "d.md",
                                   "keep.log",        "only-top.txt",    "sub/b.log",   "sub/c.md",
                                   "sub/deeper/e.md", "sub/only-top.txt"};

// After the expected listing come the walked folder, the repository folder and the excludes file.
// An empty repository folder means that git init is not run, and the same .gitignore files then
// have no effect. Expected paths are relative to the walked folder: from top/sub, b.log falls to
// the parent's "*.log" and c.md to sub's own "*.md", which leaves only-top.txt.
INSTANTIATE_TEST_SUITE_P(
    WalkGit, WalkTrees,
    ::testing::Values(
        TreeCase{"GitignoreFilesOfTheWorkTree",
                 kGitTree,
                 {},
                 {"a.txt", "d.md", "keep.log", "sub/only-top.txt"},
                 "top",
                 "top"},
        TreeCase{
            "GitignoreFilesOutsideAWorkTreeSayNothing", kGitTree, {}, kEveryGitTreeFile, "top", ""},
        TreeCase{"NoIgnoreReadsNone", kGitTree, NoIgnore(), kEveryGitTreeFile, "top", "top"},
        TreeCase{"ParentGitignoreAppliesToAWalkedSubfolder",
                 kGitTree,
                 {},
                 {"only-top.txt"},
                 "top/sub",
                 "top"},
        TreeCase{"RootInsideAnIgnoredFolderHandsOutNothing", kGitTree, {}, {}, "top/build", "top"},
        TreeCase{"InfoExclude",
                 {File("top/.git/info/exclude", "*.tmp\n"), File("top/a.tmp"), File("top/s/b.tmp"),
                  File("top/c.txt")},
                 {},
                 {"c.txt"},
                 "top",
                 "top"},
        TreeCase{"CoreExcludesFile",
                 {File("excludes", "*.cache\n"), File("top/a.cache"), File("top/b.txt")},
                 {},
                 {"b.txt"},
                 "top",
                 "top",
                 "excludes"}),
    CaseName());

INSTANTIATE_TEST_SUITE_P(
    WalkIgnoreFiles, WalkTrees,
    ::testing::Values(
        TreeCase{"OutsideAWorkTreeDeeperFilesOverrule",
                 {File("top/.ignore", "*.log\n/top.txt\nskipped/\n"), File("top/a.log"),
                  File("top/top.txt"), File("top/sub/top.txt"), File("top/sub/skipped/x.txt"),
                  File("top/sub/.ignore", "!keep.log\n"), File("top/sub/keep.log"),
                  File("top/sub/b.log"), File("top/c.txt")},
                 {},
                 {"c.txt", "sub/keep.log", "sub/top.txt"},
                 "top",
                 ""},
        TreeCase{"InAFolderAboveTheRoot",
                 {File(".ignore", "*.log\n"), File("top/sub/.ignore", "/only-here.txt\n"),
                  File("top/sub/a.log"), File("top/sub/only-here.txt"), File("top/sub/b.txt")},
                 {},
                 {"b.txt"},
                 "top/sub",
                 ""},
        TreeCase{"OverruleGitsRules",
                 {File("top/.gitignore", "*.log\n"), File("top/.ignore", "!keep.log\n*.txt\n"),
                  File("top/a.log"), File("top/keep.log"), File("top/b.txt"), File("top/c.md")},
                 {},
                 {"c.md", "keep.log"},
                 "top",
                 "top"},
        TreeCase{"NoIgnoreReadsNone",
                 {File("top/.ignore", "*.log\n"), File("top/a.log")},
                 NoIgnore(),
                 {"a.log"},
                 "top",
                 ""}),
    CaseName());

// What the .ignore files of several folders say of a path, one file a folder.
struct VerdictCase {
    const char* name;
    // Pushed in this order, which in the cases is the outer folder first. The case for the top of
    // the file system gives an empty folder name.
    std::vector<std::pair<std::string, std::string>> files;  // folder, content; "/" on top
    // A slash at the end marks a folder: "out/" ignores "a/b/x/out/" but is silent on "a/b/x/out".
    std::string path;
    Verdict expected;
};

class WalkIgnoreFileRules : public ::testing::TestWithParam<VerdictCase> {};

// Nothing is popped before the question, so the rules of all the listed folders are in force
// together.
TEST_P(WalkIgnoreFileRules, BelongToTheirFolder) {
    const VerdictCase& c = GetParam();
    IgnoreFiles files;
    for (const auto& [folder, content] : c.files) {
        files.Push(folder, content);
    }
    EXPECT_EQ(files.Judge(c.path), c.expected);
}

using Files = std::vector<std::pair<std::string, std::string>>;

// Silent means that no rule matched, Kept that a negated rule decided. With "*.log\r\n!k.log\r\n"
// in a/b, the path a/b/c/k.log matches both lines once the carriage returns are dropped, and the
// later line gives Kept. With "*.log" in a and "!*.log" in a/b, a/b/x.log is Kept by the deeper
// folder, while a/x.log lies outside a/b and stays Ignored. The path a/bc/x.log would be caught
// wrongly if folders were compared as bare text, without the slash after "a/b".
INSTANTIATE_TEST_SUITE_P(
    WalkRules, WalkIgnoreFileRules,
    ::testing::Values(
        VerdictCase{"NameInTheFolder", Files{{"a/b", "*.log"}}, "a/b/x.log", Verdict::Ignored},
        VerdictCase{"NameDeeper", Files{{"a/b", "*.log"}}, "a/b/c/d/x.log", Verdict::Ignored},
        VerdictCase{"NameBeside", Files{{"a/b", "*.log"}}, "a/x.log", Verdict::Silent},
        VerdictCase{"NameInAFolderOfTheSameStart", Files{{"a/b", "*.log"}}, "a/bc/x.log",
                    Verdict::Silent},
        VerdictCase{"AnchoredInTheFolder", Files{{"a/b", "/t.txt"}}, "a/b/t.txt", Verdict::Ignored},
        VerdictCase{"AnchoredNotDeeper", Files{{"a/b", "/t.txt"}}, "a/b/c/t.txt", Verdict::Silent},
        VerdictCase{"PathWithSlash", Files{{"a/b", "c/d.txt"}}, "a/b/c/d.txt", Verdict::Ignored},
        VerdictCase{"PathWithSlashNotDeeper", Files{{"a/b", "c/d.txt"}}, "a/b/x/c/d.txt",
                    Verdict::Silent},
        VerdictCase{"FolderOnlyRuleAndAFolder", Files{{"a/b", "out/"}}, "a/b/x/out/",
                    Verdict::Ignored},
        VerdictCase{"FolderOnlyRuleAndAFile", Files{{"a/b", "out/"}}, "a/b/x/out", Verdict::Silent},
        VerdictCase{"NegatedRule", Files{{"a/b", "!keep.log"}}, "a/b/keep.log", Verdict::Kept},
        VerdictCase{"NegatedAnchoredRule", Files{{"a/b", "!/keep.log"}}, "a/b/keep.log",
                    Verdict::Kept},
        VerdictCase{"DoubleStar", Files{{"a/b", "**/z"}}, "a/b/q/r/z", Verdict::Ignored},
        VerdictCase{"CommentAndBlankLines", Files{{"a/b", "# x\n\n*.log"}}, "a/b/# x",
                    Verdict::Silent},
        VerdictCase{"LoneBangAndSlashAreNoRules", Files{{"a/b", "!\n/\n*.log"}}, "a/b/c/",
                    Verdict::Silent},
        VerdictCase{"EscapedHash", Files{{"a/b", "\\#x"}}, "a/b/#x", Verdict::Ignored},
        VerdictCase{"CarriageReturns", Files{{"a/b", "*.log\r\n!k.log\r\n"}}, "a/b/c/k.log",
                    Verdict::Kept},
        VerdictCase{"FolderNamesAreLiteral", Files{{"we*rd[1]?", "x"}}, "we*rd[1]?/x",
                    Verdict::Ignored},
        VerdictCase{"FolderNamesAreNotWildcards", Files{{"we*rd[1]?", "x"}}, "weXrd1Y/x",
                    Verdict::Silent},
        VerdictCase{"TopOfTheFileSystem", Files{{"", "x"}}, "q/x", Verdict::Ignored},
        VerdictCase{"DeeperFileOverrules", Files{{"a", "*.log"}, {"a/b", "!*.log"}}, "a/b/x.log",
                    Verdict::Kept},
        VerdictCase{"ShallowerFileStillRulesBeside", Files{{"a", "*.log"}, {"a/b", "!*.log"}},
                    "a/x.log", Verdict::Ignored},
        VerdictCase{"LastRuleOfAFileWins", Files{{"a", "!x.log\nx.log"}}, "a/x.log",
                    Verdict::Ignored}),
    CaseName());

// The outer folder keeps x.log and the inner one ignores it. Kept after the Pop, rather than
// Silent, shows that only the inner rules went and the outer ones still answer.
TEST(WalkIgnoreFileRules, PopTakesAFoldersRulesBack) {
    IgnoreFiles files;
    files.Push("a", "!x.log");
    files.Push("a/b", "*.log");
    // Has to hold first: if the inner rules had never counted, the Kept below would say nothing
    // about Pop.
    ASSERT_EQ(files.Judge("a/b/x.log"), Verdict::Ignored);
    files.Pop();
    EXPECT_EQ(files.Judge("a/b/x.log"), Verdict::Kept);
}

// Every lookup of an ignore file by its name, by where it was asked, as the walk makes them.
struct IgnoreFileLookups {
    // The recording functions have the signatures of the calls they replace, with no room for a
    // pointer to an object, so what they record has to be static.
    static std::vector<std::string>& Absent() {
        static std::vector<std::string> absent;
        return absent;
    }
    static std::vector<std::string>& Found() {
        static std::vector<std::string> found;
        return found;
    }

    // Looks only at what follows the last slash, so ".ignore" and "a/.ignore" both count and
    // "x.ignore" does not.
    static bool IsIgnoreFileName(std::string_view name) {
        const std::size_t slash = name.rfind('/');
        const std::string_view last =
            slash == std::string_view::npos ? name : name.substr(slash + 1);
        return last == ".ignore" || last == ".gitignore";
    }

    static void Record(int folder, const char* name, bool found) {
        if (!IsIgnoreFileName(name)) {
            return;
        }
        // The caller still has to see the errno of the real call, which the readlink below can
        // overwrite.
        const int error = errno;
        std::string where = "(cwd)";
        // AT_FDCWD is a marker and not an open descriptor, so it has no entry under /proc/self/fd.
        if (folder != AT_FDCWD) {
            // readlink writes no terminating zero, so the string is built from the length it
            // returns. A failure gives "?" as the folder.
            char path[4096];
            const ssize_t length =
                ::readlink(("/proc/self/fd/" + std::to_string(folder)).c_str(), path, sizeof path);
            where = length > 0 ? std::string(path, static_cast<std::size_t>(length)) : "?";
        }
        (found ? Found() : Absent()).push_back(where + "/" + name);
        errno = error;
    }

    // Only ENOENT counts as absent; a failure such as EACCES is recorded as found. errno is looked
    // at only after a failure, since a call that succeeds need not reset it.
    static int Openat(int folder, const char* name, int flags, mode_t mode) {
        const int fd = RealSystemCalls().openat(folder, name, flags, mode);
        Record(folder, name, fd >= 0 || errno != ENOENT);
        return fd;
    }
    // Asking for the status by name is a lookup as much as an open is, so a probe made before
    // opening is recorded too.
    static int Fstatat(int folder, const char* name, struct stat* status, int flags) {
        const int result = RealSystemCalls().fstatat(folder, name, status, flags);
        Record(folder, name, result == 0 || errno != ENOENT);
        return result;
    }
    static int Statx(int folder, const char* name, int flags, unsigned mask, struct statx* status) {
        const int result = RealSystemCalls().statx(folder, name, flags, mask, status);
        Record(folder, name, result == 0 || errno != ENOENT);
        return result;
    }
    static int Faccessat(int folder, const char* name, int mode, int flags) {
        const int result = RealSystemCalls().faccessat(folder, name, mode, flags);
        Record(folder, name, result == 0 || errno != ENOENT);
        return result;
    }

    // Starts from the real table, so the calls not replaced here work as usual. The replacements
    // go to RealSystemCalls() themselves; going through the table in force would lead them back to
    // themselves.
    static SystemCalls Calls() {
        SystemCalls calls = RealSystemCalls();
        calls.openat = Openat;
        calls.fstatat = Fstatat;
        calls.statx = Statx;
        calls.faccessat = Faccessat;
        return calls;
    }
};

// Ignore files are found in their folder's listing: in the walked tree none is looked up
// that is not there (only the folders above the root, which the walk does not list, are
// asked), and every one that is there is read.
TEST(WalkIgnoreFileLookups, OnlyIgnoreFilesTheListingShowsAreOpened) {
    testing::TempDir dir;
    const std::filesystem::path top = dir.path() / "top";
    std::filesystem::create_directory(top);
    // Without a repository the .gitignore in a would not count, and a/x.log would be listed.
    testing::MakeRepository(top.string());
    testing::Build(top,
                   {File("a/.gitignore", "*.log\n"), File("a/b/.ignore", "*.md\n"), File("a/x.log"),
                    File("a/b/y.md"), File("a/b/c/z.txt"), File("d/w.log"), File("v.md")});
    // The lists are static and keep what earlier recordings left in them.
    IgnoreFileLookups::Absent().clear();
    IgnoreFileLookups::Found().clear();
    Listing walked;
    {
        // Declared before the object that puts it in force, so it is destroyed after it. The block
        // ends the recording before the checks below.
        const SystemCalls calls = IgnoreFileLookups::Calls();
        const ScopedSystemCalls recording(calls);
        walked = Walked(top.string());
    }
    // a/x.log and a/b/y.md fall to the ignore files of their folders. d/w.log and v.md have the
    // same endings but lie outside those folders, so they stay.
    EXPECT_EQ(walked, (Listing{"a/b/c/z.txt", "d/w.log", "v.md"}));
    // /proc/self/fd gives paths with links resolved, so the tree's path has to be resolved as well
    // before the two are compared.
    const std::string tree = std::filesystem::canonical(top).string();
    for (const std::string& absent : IgnoreFileLookups::Absent()) {
        // A lookup in the root itself is recorded as tree + "/.gitignore" and so is covered, while
        // one in the folder above lacks this prefix and may be absent.
        EXPECT_FALSE(absent.starts_with(tree + "/")) << "looked up, not there: " << absent;
    }
    // The whole list is compared, so a second lookup of the same file would fail here, as would
    // reading a/b before a.
    EXPECT_EQ(IgnoreFileLookups::Found(),
              (std::vector<std::string>{tree + "/a/.gitignore", tree + "/a/b/.ignore"}));
}

}  // namespace
}  // namespace quorvex
