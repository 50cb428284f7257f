/*
 * Checks what a walk hands out, in which order, and whether it calls a file binary. One
 * parameterised test builds a case's tree in a temporary folder, walks it and compares the
 * listings; the tables below feed it, as do the ignore-rule tables that use the same fixture. The
 * plain tests cover what a table row cannot express: refused globs, paths exactly as joined to the
 * root, a bind mount, a link as the root, and the error for a missing root.
 */
#include "walk/walk.h"

#include <gtest/gtest.h>
#include <sys/mount.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/stream_errors.h"
#include "test_files.h"
#include "walk_trees.h"

namespace quorvex {
namespace {

using testing::Build;
using testing::CaseName;
using testing::Fifo;
using testing::File;
using testing::Globs;
using testing::Hidden;
using testing::Link;
using testing::Listing;
using testing::MakeRepository;
using testing::Node;
using testing::Socket;
using testing::TempDir;
using testing::TreeCase;
using testing::Walked;
using testing::WalkTrees;

// The repository comes before the tree, so that a case can put its own files into .git, as
// InfoExclude does with .git/info/exclude. The listings are compared in order, so a case checks
// the order of the walk as well as its choice of files.
TEST_P(WalkTrees, HandOutWhatIsConverted) {
    const TreeCase& c = GetParam();
    TempDir dir;
    if (!c.repository.empty()) {
        // git config only stores this path, so the excludes file need not exist until Build writes
        // it.
        const std::string excludes = c.excludes_file.empty() ? "" : dir.File(c.excludes_file);
        MakeRepository(dir.File(c.repository), excludes);
    }
    Build(dir.path(), c.tree);
    // Cases that leave out the walked folder walk the temporary folder itself.
    const std::string root = c.walked.empty() ? dir.path().string() : dir.File(c.walked);
    EXPECT_EQ(Walked(root, c.options), c.expected);
}

// Names chosen so that the byte order of each folder's names differs from the order of
// whole paths ("a/" sorts after "a.txt" and "a-b/") and from a signed comparison (é is
// C3 A9).
const std::vector<Node> kOrderTree = {
    File("b.txt"),     File("a/z.txt"),      File("a.txt"),     File("B.txt"),
    File("a-b/x.txt"), File("\xC3\xA9.txt"), File("z/y/x.txt"), File("a/A/q.txt"),
};

// Folder "a" comes before "a-b" because names are compared without a slash, and the shorter of two
// equal starts is first. As whole paths, "a-b/x.txt" and "a.txt" would both come before "a/z.txt",
// since "-" (2D) and "." (2E) are below "/" (2F).
INSTANTIATE_TEST_SUITE_P(WalkOrder, WalkTrees,
                         ::testing::Values(TreeCase{
                             "ByteOrderOfEachFolder",
                             kOrderTree,
                             {},
                             {"B.txt", "a/A/q.txt", "a/z.txt", "a-b/x.txt", "a.txt", "b.txt",
                              "z/y/x.txt", "\xC3\xA9.txt"}}),
                         CaseName());

// The backup case walks hidden names, so .quorvex-Ab12Cd is not left out merely for its dot;
// old.bak/b.txt shows that the .bak ending counts for files and not for folders. In the link case
// outside/secret.txt is listed once, by its own folder; a followed link would add it again below
// tree. A plain open of a fifo for reading waits for a writer, so a walk that did this would hang
// rather than fail.
INSTANTIATE_TEST_SUITE_P(
    WalkPassedOver, WalkTrees,
    ::testing::Values(TreeCase{"HiddenNames",
                               {File(".hidden.txt"), File(".dir/a.txt"), File("shown.txt")},
                               {},
                               {"shown.txt"}},
                      TreeCase{"HiddenNamesWalkedWhenAsked",
                               {File(".hidden.txt"), File(".dir/a.txt"), File("shown.txt")},
                               Hidden(),
                               {".dir/a.txt", ".hidden.txt", "shown.txt"}},
                      TreeCase{"VersionControlFoldersEvenWhenHiddenAreWalked",
                               {File(".git/config"), File(".hg/store"), File(".svn/entries"),
                                File("a.txt")},
                               Hidden(),
                               {"a.txt"}},
                      TreeCase{"BackupsAndTemporaryFiles",
                               {File("a.txt"), File("a.txt.bak"), File(".quorvex-Ab12Cd"),
                                File("bak.txt"), File("old.bak/b.txt")},
                               Hidden(),
                               {"a.txt", "bak.txt", "old.bak/b.txt"}},
                      TreeCase{"LinksMetInsideAreNotFollowed",
                               {File("outside/secret.txt"), Link("tree/to-folder", "../outside"),
                                Link("tree/to-file", "../outside/secret.txt"), File("tree/a.txt")},
                               {},
                               {"outside/secret.txt", "tree/a.txt"}},
                      TreeCase{"FifosAndSocketsAreNotOpened",
                               {Fifo("pipe"), Socket("socket"), File("z.txt")},
                               {},
                               {"z.txt"}}),
    CaseName());

// `at` has to be below `size`, as the index is not checked.
std::string ZeroAt(std::size_t at, std::size_t size) {
    std::string content(size, 'x');
    content[at] = '\0';
    return content;
}

// Offsets 0 and 7999 are the first and last of the 8000 bytes that count, and 8000 is the first
// beyond them. The strings with marks carry their length because a zero byte would otherwise end
// them, and are split before "a" because a hex escape takes in every hex digit that follows. Half
// a mark is no mark, so there the zero byte decides.
INSTANTIATE_TEST_SUITE_P(
    WalkBinary, WalkTrees,
    ::testing::Values(
        TreeCase{"ZeroByteWithinTheFirst8000",
                 {File("first.dat", ZeroAt(0, 10)), File("last.dat", ZeroAt(7999, 9000)),
                  File("past.txt", ZeroAt(8000, 9000)), File("empty.txt", "")},
                 {},
                 {"empty.txt", "first.dat (binary)", "last.dat (binary)", "past.txt"}},
        TreeCase{"ByteOrderMarksMakeText",
                 {File("utf16le.txt", std::string("\xFF\xFE"
                                                  "a\0b\0",
                                                  6)),
                  File("utf8.txt", std::string("\xEF\xBB\xBF"
                                               "a\0",
                                               5)),
                  File("utf16be.txt", std::string("\xFE\xFF\0a", 4)),
                  File("half-utf16-mark.dat", std::string("\xFE"
                                                          "a\0",
                                                          3)),
                  File("half-mark.dat", std::string("\xEF\xBB"
                                                    "a\0",
                                                    4))},
                 {},
                 {"half-mark.dat (binary)", "half-utf16-mark.dat (binary)", "utf16be.txt",
                  "utf16le.txt", "utf8.txt"}}),
    CaseName());

// The .txt files lie at three depths, to tell name globs from path globs. "#g.txt" and "!h.txt"
// begin with characters that mean something else in ignore files or globs.
const std::vector<Node> kGlobTree = {
    File("a.txt"),    File("b.md"),       File("src/c.txt"), File("src/deep/d.txt"),
    File("src/e.md"), File("docs/f.txt"), File("#g.txt"),    File("!h.txt"),
};

INSTANTIATE_TEST_SUITE_P(
    WalkGlobs, WalkTrees,
    ::testing::Values(
        TreeCase{"NameGlobMatchesAtAnyDepth",
                 kGlobTree,
                 Globs({"*.txt"}),
                 {"!h.txt", "#g.txt", "a.txt", "docs/f.txt", "src/c.txt", "src/deep/d.txt"}},
        TreeCase{"GlobWithSlashMatchesThePathAndStarStopsAtSlash",
                 kGlobTree,
                 Globs({"src/*.txt"}),
                 {"src/c.txt"}},
        TreeCase{"GlobWithSlashIsAnchoredAtTheWalkedFolder", kGlobTree, Globs({"deep/*.txt"}), {}},
        TreeCase{"DoubleStarCrossesFolders",
                 kGlobTree,
                 Globs({"src/**/*.txt", "**/docs/*"}),
                 {"docs/f.txt", "src/c.txt", "src/deep/d.txt"}},
        TreeCase{"QuestionMarkAndBrackets",
                 kGlobTree,
                 Globs({"s?c/[ce].*", "[ab].md"}),
                 {"b.md", "src/c.txt", "src/e.md"}},
        TreeCase{"OnlyExclusions",
                 kGlobTree,
                 Globs({"!*.md", "!src/deep/**"}),
                 {"!h.txt", "#g.txt", "a.txt", "docs/f.txt", "src/c.txt"}},
        TreeCase{"ExclusionAfterInclusionWins",
                 kGlobTree,
                 Globs({"*.txt", "!src/**", "!a.txt"}),
                 {"!h.txt", "#g.txt", "docs/f.txt"}},
        TreeCase{"InclusionAfterExclusionWins",
                 kGlobTree,
                 Globs({"!src/**", "*.txt"}),
                 {"!h.txt", "#g.txt", "a.txt", "docs/f.txt", "src/c.txt", "src/deep/d.txt"}},
        TreeCase{"FolderNamesSelectNoFiles", kGlobTree, Globs({"src", "docs/"}), {}},
        TreeCase{"ExcludedFolderNamesLeaveFilesIn",
                 kGlobTree,
                 Globs({"!src", "!*.txt"}),
                 {"b.md", "src/e.md"}},
        TreeCase{"BareNameExclusionAfterPathInclusion",
                 kGlobTree,
                 Globs({"src/**", "!c.txt"}),
                 {"src/deep/d.txt", "src/e.md"}},
        TreeCase{"LeadingHashAndEscapedBangAreNames",
                 kGlobTree,
                 Globs({"#g.txt", "\\!h.txt", "a.txt", "!!h.txt"}),
                 {"#g.txt", "a.txt"}}),
    CaseName());

// The folder is empty, so the exception has to come from the glob itself and not from matching a
// file.
TEST(WalkGlobs, LineBreakIsRefused) {
    TempDir dir;
    EXPECT_THROW(Walked(dir.path().string(), Globs({"a\n*"})), std::invalid_argument);
}

// A root as given is joined with the paths below it, only a "/" put between.
TEST(WalkRoot, PathsJoinTheRootAsGiven) {
    TempDir dir;
    Build(dir.path(), {File("sub/a.txt")});
    const std::string sub = dir.File("sub");
    for (const std::string& root : {sub, sub + "/", sub + "/.", sub + "//"}) {
        std::vector<std::string> paths;
        // Walked insists on the root and a slash and cuts them off, so the full paths are taken
        // from WalkFolder directly.
        WalkFolder(root, {}, [&](const WalkedFile& file) { paths.push_back(file.path); });
        // The root is not tidied: "sub/." gives "sub/./a.txt" and "sub//" gives "sub//a.txt".
        const std::string joint = root.ends_with('/') ? "" : "/";
        EXPECT_EQ(paths, (Listing{root + joint + "a.txt"})) << root;
    }
}

// A folder mounted again below itself (a bind mount, as a container's volumes can make) is
// one folder: walked once, so that its files are not converted twice.
TEST(WalkRoot, FolderReachedTwiceIsWalkedOnce) {
    TempDir dir;
    Build(dir.path(), {File("tree/a.txt"), File("tree/sub/b.txt")});
    const std::string tree = dir.File("tree");
    const std::string again = tree + "/sub/again";
    std::filesystem::create_directory(again);
    // Mounting needs privileges that an ordinary test run lacks; the test is then skipped, not
    // failed.
    if (::mount(tree.c_str(), again.c_str(), nullptr, MS_BIND, nullptr) != 0) {
        GTEST_SKIP() << "bind mounts need root";
    }
    std::vector<std::string> paths;
    // The mount has to go on both ways out while `dir` still exists, because a folder that serves
    // as a mount point cannot be removed.
    try {
        WalkFolder(tree, {}, [&](const WalkedFile& file) { paths.push_back(file.path); });
    } catch (...) {
        ::umount2(again.c_str(), MNT_DETACH);
        throw;
    }
    ::umount2(again.c_str(), MNT_DETACH);
    // Walking the mounted folder as well would add tree/sub/again/a.txt.
    EXPECT_EQ(paths, (Listing{tree + "/a.txt", tree + "/sub/b.txt"}));
}

// Unlike links met inside a tree, the root may be a link. Walked also checks that the paths begin
// with the link's name and not with "real".
TEST(WalkRoot, LinkToAFolderIsFollowed) {
    TempDir dir;
    Build(dir.path(), {File("real/a.txt"), File("real/sub/b.txt"), Link("root", "real")});
    EXPECT_EQ(Walked(dir.File("root")), (Listing{"a.txt", "sub/b.txt"}));
}

TEST(WalkRoot, MissingRootIsNamed) {
    TempDir dir;
    const std::string root = dir.File("missing");
    try {
        Walked(root);
        // Reached only when nothing was thrown; an exception of another type passes the handler
        // and fails the test too.
        FAIL() << "no error";
    } catch (const EFOpenError& error) {
        EXPECT_NE(std::string(error.what()).find('"' + root + '"'), std::string::npos)
            << error.what();
    }
}

}  // namespace
}  // namespace quorvex
