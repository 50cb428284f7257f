/*
 * Runs folder walks and conversions over small real trees while one chosen system call fails, or
 * finds the tree changed just before it is made. A test describes the call in a CallFault, and
 * ScopedFault puts replacement calls in the table and publishes the fault through g_fault. Each
 * replacement asks Meet whether to fail, and otherwise passes on to the real call. Listing and
 * reading know just a descriptor, so openat records in g_names what each one was opened as. The
 * last test replaces the listing call on its own and uses none of this.
 */
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "base/stream_errors.h"
#include "files/system_calls.h"
#include "run/batch.h"
#include "test_files.h"
#include "text/code_page.h"
#include "walk/walk.h"
#include "walk_trees.h"

namespace quorvex {
namespace {

namespace fs = std::filesystem;
using testing::Build;
using testing::CaseName;
using testing::Fifo;
using testing::File;
using testing::Link;
using testing::Listing;
using testing::MakeRepository;
using testing::Node;
using testing::TempDir;
using testing::Walked;

// The walk's calls through the system-call table, one of which a test makes fail or
// precedes with something another process does; picked by the name the call is about.
enum class WalkCall { OpenFolder, OpenFile, ListFolder, ReadFile, RealPath };

// Stays armed while it is in place: each call of this kind about this name meets it, not just the
// first. `meanwhile` is run only when `error` is 0 and may be empty otherwise.
struct CallFault {
    WalkCall call;
    std::string name;  // the name opened (for RealPath: unused)
    int error;         // 0: the call is made, after `meanwhile`
    std::function<void()> meanwhile;
};

// The replacement calls capture nothing, so they find the fault here. Null lets all of them
// through to the real calls.
const CallFault* g_fault = nullptr;
// What each descriptor the walk opened was opened as; a run reads files on several threads.
std::map<int, std::string> g_names;
std::mutex g_names_mutex;

// The name is compared as it was given to openat, without the folders above it: "x.txt" hits in
// whichever folder a file of that name is opened first, which in kFaultTree is a.
bool Hits(WalkCall call, const std::string& name) {
    return g_fault != nullptr && g_fault->call == call && g_fault->name == name;
}

// True when the call must fail (errno set).
bool Meet(WalkCall call, const std::string& name) {
    if (!Hits(call, name)) {
        return false;
    }
    // The change is made first and the real call then goes ahead, so the walk meets the changed
    // tree with an entry it has already listed.
    if (g_fault->error == 0) {
        g_fault->meanwhile();
        return false;
    }
    errno = g_fault->error;
    return true;
}

// Returns a copy, so the lock is released before the fault is looked at or `meanwhile` runs. A
// descriptor not opened through the table has no entry and gives an empty name, which matches none
// of the listing and reading faults here.
std::string NameOf(int fd) {
    const std::lock_guard lock(g_names_mutex);
    const auto found = g_names.find(fd);
    return found == g_names.end() ? "" : found->second;
}

SystemCalls FaultingCalls() {
    SystemCalls calls = RealSystemCalls();
    calls.openat = [](int folder, const char* name, int flags, mode_t mode) {
        // Folders and files go through the same call; the flag is what tells an OpenFolder fault
        // from an OpenFile one of the same name.
        const WalkCall call = flags & O_DIRECTORY ? WalkCall::OpenFolder : WalkCall::OpenFile;
        if (Meet(call, name)) {
            return -1;
        }
        const int fd = RealSystemCalls().openat(folder, name, flags, mode);
        const std::lock_guard lock(g_names_mutex);
        // The system hands out the numbers of closed descriptors again, so the name must be
        // overwritten. An insert that kept the old one would tie later reads to the wrong file.
        g_names[fd] = name;
        return fd;
    };
    calls.getdents64 = [](int fd, void* buffer, std::size_t size) -> ssize_t {
        if (Meet(WalkCall::ListFolder, NameOf(fd))) {
            return -1;
        }
        return RealSystemCalls().getdents64(fd, buffer, size);
    };
    calls.pread = [](int fd, void* buffer, std::size_t size, off_t offset) -> ssize_t {
        if (Meet(WalkCall::ReadFile, NameOf(fd))) {
            return -1;
        }
        return RealSystemCalls().pread(fd, buffer, size, offset);
    };
    calls.realpath = [](const char* path, char* resolved) -> char* {
        // There is no entry name to compare, so a RealPath fault must leave its name empty to be
        // hit.
        if (Meet(WalkCall::RealPath, "")) {
            return nullptr;
        }
        return RealSystemCalls().realpath(path, resolved);
    };
    return calls;
}

// Puts the faulting calls in place for as long as it lives.
class ScopedFault {
  public:
    // Keeps the address of the fault and no copy, so the fault must outlive this object. Names
    // left from an earlier fault are dropped, as their descriptors may since stand for other
    // files.
    explicit ScopedFault(const CallFault& fault) : calls_(FaultingCalls()) {
        g_fault = &fault;
        const std::lock_guard lock(g_names_mutex);
        g_names.clear();
    }
    // Runs before the member calls_ is destroyed, so the fault is disarmed while the replacement
    // calls are still in place.
    ~ScopedFault() { g_fault = nullptr; }

  private:
    ScopedSystemCalls calls_;
};

// What `run` failed with, which must be an EReadError when `read_error`, else EFOpenError.
std::string FailureOf(const std::function<void()>& run, bool read_error) {
    // An exception of another type is not caught and goes on to the test framework. When nothing
    // is thrown the test is marked failed and the empty result then fails the caller's search for
    // the path too.
    try {
        run();
        ADD_FAILURE() << "no error";
    } catch (const EReadError& error) {
        EXPECT_TRUE(read_error) << error.what();
        return error.what();
    } catch (const EFOpenError& error) {
        EXPECT_FALSE(read_error) << error.what();
        return error.what();
    }
    return {};
}

// The walk takes entries in name order, which fixes what comes before a failure. A fault in b
// leaves a/x.txt handed out and d untouched; one in b/c also comes before b/x.txt, since "c" sorts
// before "x.txt".
const std::vector<Node> kFaultTree = {
    File("a/x.txt"),   File("b/x.txt"), File("b/.ignore", "*.log\n"),
    File("b/c/x.txt"), File("d/x.txt"),
};

// A call that fails, and the error the walk must end with.
struct FailureCase {
    const char* name;
    WalkCall call;
    std::string entry;
    int error;
    bool read_error;        // EReadError rather than EFOpenError
    std::string named;      // below the root, or a whole path
    Listing handed_before;  // what the walk handed out before it ended
};

class WalkFailures : public ::testing::TestWithParam<FailureCase> {};

TEST_P(WalkFailures, EndTheWalkNamingTheirPath) {
    const FailureCase& c = GetParam();
    TempDir dir;
    Build(dir.path(), kFaultTree);
    const std::string root = dir.path().string();
    const CallFault fault{c.call, c.entry, c.error, nullptr};
    Listing handed;
    const std::string message = FailureOf(
        [&] {
            // Lives inside the lambda, so the error unwinds through it and the real calls are back
            // before the outcome is checked.
            ScopedFault faulting(fault);
            WalkFolder(root, {}, [&](const WalkedFile& file) {
                // Cuts off the root and the slash after it: with the root "/t/r", "/t/r/a/x.txt"
                // becomes "a/x.txt".
                handed.push_back(file.path.substr(root.size() + 1));
            });
        },
        c.read_error);
    // Three forms: empty stands for the root itself, a leading slash marks a whole path, and
    // anything else is taken below the root, so "b/c" becomes the root followed by "/b/c".
    const std::string named = c.named.empty()            ? root
                              : c.named.starts_with('/') ? c.named
                                                         : root + "/" + c.named;
    // Both quotes are part of the search, so the path must be named in full: a message about "b/c"
    // does not pass for one about "b".
    EXPECT_NE(message.find('"' + named + '"'), std::string::npos) << message;
    EXPECT_EQ(handed, c.handed_before);
}

// Faults on "x.txt" strike at a/x.txt, the first file, so nothing has been handed out, even when
// the file opens and only its reading fails. Faults on b, c or b's .ignore file come after a, so
// a/x.txt has been.
INSTANTIATE_TEST_SUITE_P(
    WalkFaults, WalkFailures,
    ::testing::Values(
        FailureCase{"ListingAFolder", WalkCall::ListFolder, "b", EIO, false, "b", {"a/x.txt"}},
        FailureCase{
            "ListingADeeperFolder", WalkCall::ListFolder, "c", EIO, false, "b/c", {"a/x.txt"}},
        FailureCase{"OpeningAFolder", WalkCall::OpenFolder, "c", EACCES, false, "b/c", {"a/x.txt"}},
        FailureCase{"OpeningAFile", WalkCall::OpenFile, "x.txt", EACCES, false, "a/x.txt", {}},
        FailureCase{"ReadingAFile", WalkCall::ReadFile, "x.txt", EIO, true, "a/x.txt", {}},
        // The first .ignore file looked for is the file system's top's.
        FailureCase{
            "OpeningAnIgnoreFile", WalkCall::OpenFile, ".ignore", EACCES, false, "/.ignore", {}},
        FailureCase{"ReadingAnIgnoreFile",
                    WalkCall::ReadFile,
                    ".ignore",
                    EIO,
                    true,
                    "b/.ignore",
                    {"a/x.txt"}},
        FailureCase{"ResolvingTheRoot", WalkCall::RealPath, "", ENOENT, false, "", {}}),
    CaseName());

// A conversion of a walked tree on several threads reads the files' starts ahead of the run:
// a file whose start cannot be read, or a folder that cannot be listed, still ends the run
// in its place, every file before it converted and none after it touched.
struct RunFailureCase {
    const char* name;
    WalkCall call;
    std::string entry;
    bool read_error;
    std::string named;
};

class ConvertedTreeFailures : public ::testing::TestWithParam<RunFailureCase> {};

class Counter final : public RunObserver {
  public:
    void FileDone(std::size_t, const FileReport&) override { ++done; }
    std::size_t done = 0;
};

TEST_P(ConvertedTreeFailures, EndTheRunInTheirPlace) {
    const RunFailureCase& c = GetParam();
    TempDir dir;
    std::vector<Node> tree;
    // The failing entry is in m, between 200 files that sort before it and 200 that sort after.
    // Counting from 1000 keeps the names equally long, so their name order is their number order.
    // None is called x.txt, so a fault on that name strikes m/x.txt alone.
    for (int i = 0; i < 200; ++i) {
        tree.push_back(File("a/" + std::to_string(1000 + i) + ".txt", "old"));
        tree.push_back(File("z/" + std::to_string(1000 + i) + ".txt", "old"));
    }
    tree.push_back(File("m/x.txt", "old"));
    Build(dir.path(), tree);
    const std::string root = dir.path().string();
    const CodePage gbk = CodePage::Open("936");
    ConversionSettings settings;
    // Each file holds just "old", so its content tells afterwards whether it was converted.
    settings.texts = {{u"old", u"new"}};
    FixedSteps steps(settings, gbk);
    const CallFault fault{c.call, c.entry, EIO, nullptr};
    Counter counter;
    const std::string message = FailureOf(
        [&] {
            ScopedFault faulting(fault);
            ConvertListed(std::vector<std::string>{root}, WalkOptions{}, steps, counter, 8);
        },
        c.read_error);
    EXPECT_NE(message.find('"' + root + "/" + c.named + '"'), std::string::npos) << message;
    // All of a and nothing else: m/x.txt is where the run ends, and z comes after it.
    EXPECT_EQ(counter.done, 200u);
    for (int i = 0; i < 200; ++i) {
        const std::string name = std::to_string(1000 + i) + ".txt";
        EXPECT_EQ(testing::ReadFileBytes(root + "/a/" + name), "new") << name;
        EXPECT_EQ(testing::ReadFileBytes(root + "/z/" + name), "old") << name;
        // Unchanged content would not show that work on the file had begun; a backup left beside
        // it would.
        EXPECT_FALSE(fs::exists(root + "/z/" + name + ".bak")) << name;
    }
}

INSTANTIATE_TEST_SUITE_P(
    WalkFaults, ConvertedTreeFailures,
    ::testing::Values(RunFailureCase{"ReadingAFile", WalkCall::ReadFile, "x.txt", true, "m/x.txt"},
                      RunFailureCase{"OpeningAFile", WalkCall::OpenFile, "x.txt", false, "m/x.txt"},
                      RunFailureCase{"ListingAFolder", WalkCall::ListFolder, "m", false, "m"}),
    CaseName());

// Something another process does to an entry between its listing and its opening.
struct RaceCase {
    const char* name;
    WalkCall call;
    std::string entry;
    std::function<void(const fs::path& root)> meanwhile;
    Listing expected;
};

class WalkRaces : public ::testing::TestWithParam<RaceCase> {};

TEST_P(WalkRaces, PassOverWhatIsNoLongerThere) {
    const RaceCase& c = GetParam();
    TempDir dir;
    // The walk starts at root, so elsewhere lies outside it. A walk that followed a swapped-in
    // link would hand out secret.txt or its content under a name below root.
    Build(dir.path(), {File("root/a.txt"), File("root/b/x.txt"), File("root/c.txt"),
                       File("elsewhere/secret.txt")});
    const fs::path root = dir.path() / "root";
    // Error 0 makes this a change and not a failure. The lambda refers to c and root, which, like
    // the fault, are declared before ScopedFault and so outlive it.
    const CallFault fault{c.call, c.entry, 0, [&] { c.meanwhile(root); }};
    const ScopedFault faulting(fault);
    EXPECT_EQ(Walked(root.string()), c.expected);
}

// The old entry has to go first, because neither a link nor a FIFO can be created over an existing
// name. remove_all also takes a folder that still has files in it.
void Replace(const fs::path& path, const std::function<void()>& make) {
    fs::remove_all(path);
    make();
}

INSTANTIATE_TEST_SUITE_P(
    WalkFaults, WalkRaces,
    ::testing::Values(RaceCase{"FolderBecameALink",
                               WalkCall::OpenFolder,
                               "b",
                               [](const fs::path& root) {
                                   Replace(root / "b", [&] {
                                       // A relative target is resolved from the folder that holds
                                       // the link, so from root/b this leads to the elsewhere
                                       // folder beside root.
                                       fs::create_directory_symlink("../elsewhere", root / "b");
                                   });
                               },
                               {"a.txt", "c.txt"}},
                      RaceCase{"FileBecameALink",
                               WalkCall::OpenFile,
                               "c.txt",
                               [](const fs::path& root) {
                                   Replace(root / "c.txt", [&] {
                                       fs::create_symlink("../elsewhere/secret.txt",
                                                          root / "c.txt");
                                   });
                               },
                               {"a.txt", "b/x.txt"}},
                      RaceCase{"FileBecameAFifo",
                               WalkCall::OpenFile,
                               "c.txt",
                               [](const fs::path& root) {
                                   // Opening a FIFO for reading normally waits for a writer, and
                                   // none ever comes here: a walk that opened it that way would
                                   // hang instead of giving a wrong listing.
                                   Replace(root / "c.txt",
                                           [&] { ::mkfifo((root / "c.txt").c_str(), 0600); });
                               },
                               {"a.txt", "b/x.txt"}},
                      RaceCase{"FileWasRemoved",
                               WalkCall::OpenFile,
                               "a.txt",
                               [](const fs::path& root) { fs::remove(root / "a.txt"); },
                               {"b/x.txt", "c.txt"}}),
    CaseName());

TEST(WalkFaults, IgnoredFolderIsNotOpened) {
    TempDir dir;
    MakeRepository(dir.path().string(), "");
    Build(dir.path(), {File(".gitignore", "out/\n"), File("out/x.txt"), File("a.txt")});
    // The listing alone could not tell, since out/x.txt is ignored whether or not its folder is
    // opened. With this fault, opening "out" would end the walk with an error, so a walk that
    // finishes has left it alone.
    const CallFault fault{WalkCall::OpenFolder, "out", EACCES, nullptr};
    const ScopedFault faulting(fault);
    EXPECT_EQ(Walked(dir.path().string()), (Listing{"a.txt"}));
}

// Some file systems leave an entry's type out of the listing; the walk looks it up then.
TEST(WalkFaults, ListingWithoutTypes) {
    TempDir dir;
    // The links and the FIFO must stay out of the result. A lookup that followed links would take
    // d for a folder and e for a file, and hand out d/c.txt and e as well.
    Build(dir.path(),
          {File("a.txt"), File("b/c.txt"), Link("d", "b"), Link("e", "a.txt"), Fifo("f")});
    SystemCalls calls = RealSystemCalls();
    calls.getdents64 = [](int fd, void* buffer, std::size_t size) -> ssize_t {
        const ssize_t got = RealSystemCalls().getdents64(fd, buffer, size);
        // At the end of the folder `got` is 0 and on an error -1. Either way the loop is not
        // entered and the result is passed on as it came.
        for (ssize_t at = 0; at < got;) {
            auto* entry = reinterpret_cast<struct dirent64*>(static_cast<char*>(buffer) + at);
            entry->d_type = DT_UNKNOWN;
            // Records vary in length with the name they hold, so each one's own length leads to
            // the next.
            at += entry->d_reclen;
        }
        return got;
    };
    const ScopedSystemCalls untyped(calls);
    EXPECT_EQ(Walked(dir.path().string()), (Listing{"a.txt", "b/c.txt"}));
}

}  // namespace
}  // namespace quorvex
