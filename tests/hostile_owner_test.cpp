// A file's owner, or someone saving the file meanwhile, races a conversion (run as root,
// say). Each case is an attack that worked once: whatever they do, nothing lands outside
// the file's own folder, no edit of theirs is lost, and nothing is left behind.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <future>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "base/stream_errors.h"
#include "fault_injection.h"
#include "pump/file_conversion.h"
#include "run/batch.h"
#include "run/restore_listed.h"
#include "test_files.h"
#include "text/code_page.h"
#include "unprivileged.h"

namespace quorvex {
namespace {

using testing::Call;
using testing::Fault;
using testing::FaultInjector;
using testing::FolderNames;
using testing::ReadFileBytes;
using testing::TempDir;
using testing::WriteFileBytes;

// 中文abc, in GBK; 中 becomes 之.
const std::string kOld =
    "\xD6\xD0\xCE\xC4"
    "abc\n";
const std::string kNew =
    "\xD6\xAE\xCE\xC4"
    "abc\n";
const std::string kSecret = "root's own file\n";

ConversionSettings Settings() {
    return {{{u"中", u"之"}}, ExportFormat::Keep};
}

bool IsChangedError(const std::string& message) {
    return message.find("The file was changed while it was converted") != std::string::npos;
}

// The owner's accomplice: waits (inotify) for the conversion to make a name in the folder
// `watched` -- the backup, or the new content's temporary name -- and at that moment
// exchanges the folder with a symbolic link to `elsewhere`. Returns its pid once it watches.
pid_t SwapFolderWhenNamesAppear(const std::filesystem::path& watched,
                                const std::filesystem::path& link) {
    int ready[2];
    EXPECT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        const int events = ::inotify_init1(0);
        ::inotify_add_watch(events, watched.c_str(), IN_CREATE | IN_MOVED_TO);
        ::close(ready[0]);
        (void)::write(ready[1], "r", 1);
        alignas(inotify_event) char buffer[4096];
        for (;;) {
            const ssize_t length = ::read(events, buffer, sizeof buffer);
            if (length <= 0) {
                ::_exit(1);
            }
            for (char* at = buffer; at < buffer + length;) {
                const auto* event = reinterpret_cast<const inotify_event*>(at);
                const std::string name = event->len > 0 ? event->name : "";
                if (name.ends_with(".bak") || name.starts_with(".quorvex-")) {
                    const bool swapped = ::renameat2(AT_FDCWD, watched.c_str(), AT_FDCWD,
                                                     link.c_str(), RENAME_EXCHANGE) == 0;
                    ::_exit(swapped ? 0 : 2);
                }
                at += sizeof(inotify_event) + event->len;
            }
        }
    }
    ::close(ready[1]);
    char byte = 0;
    EXPECT_EQ(::read(ready[0], &byte, 1), 1);
    ::close(ready[0]);
    return child;
}

// The owner swaps their folder for a link to a folder of root's the moment the backup or
// the temporary name appears. Whatever the timing, the conversion finishes where it
// started, and root's folder is never written.
TEST(HostileOwner, FolderSwappedForALinkMidwayLandsNothingElsewhere) {
    int swapped = 0;
    for (int round = 0; round < 30 && !HasFailure(); ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        TempDir dir;
        const std::filesystem::path users = dir.path() / "users";
        const std::filesystem::path roots = dir.path() / "roots";
        const std::filesystem::path link = dir.path() / "link";
        std::filesystem::create_directory(users);
        std::filesystem::create_directory(roots);
        std::filesystem::create_directory_symlink(roots, link);
        WriteFileBytes((users / "notes.txt").string(), kOld);
        WriteFileBytes((roots / "notes.txt").string(), kSecret);
        // Half the rounds with an earlier backup: then only the temporary name shows.
        if (round % 2 == 1) {
            WriteFileBytes((users / "notes.txt.bak").string(), "earlier\n");
        }
        const pid_t accomplice = SwapFolderWhenNamesAppear(users, link);
        // The race is made winnable: the run gives the accomplice a moment before it puts
        // the new content in place, the last step that could go astray.
        const Fault pause{Call::Renameat2, 0, 0, [&] {
                              const auto until =
                                  std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
                              while (!std::filesystem::is_symlink(users) &&
                                     std::chrono::steady_clock::now() < until) {
                                  std::this_thread::sleep_for(std::chrono::microseconds(100));
                              }
                          }};
        std::string failure;
        {
            FaultInjector injector({}, &pause);
            try {
                ConvertFile((users / "notes.txt").string(), Settings(), CodePage::Open("936"));
            } catch (const EStreamError& error) {
                failure = error.what();
            }
        }
        ::kill(accomplice, SIGKILL);
        int status = 0;
        ::waitpid(accomplice, &status, 0);
        swapped += WIFEXITED(status) && WEXITSTATUS(status) == 0;
        EXPECT_EQ(FolderNames(roots), std::set<std::string>{"notes.txt"});
        EXPECT_EQ(ReadFileBytes((roots / "notes.txt").string()), kSecret);
        // The user's folder, wherever it stands now, holds the conversion.
        const std::filesystem::path real = std::filesystem::is_symlink(users) ? link : users;
        EXPECT_TRUE(failure.empty()) << failure;
        EXPECT_EQ(ReadFileBytes((real / "notes.txt").string()), kNew);
        EXPECT_EQ(FolderNames(real), (std::set<std::string>{"notes.txt", "notes.txt.bak"}));
    }
    EXPECT_GE(swapped, 25) << "the accomplice seldom struck: the test proves little";
}

// The owner holds the lock, puts a link to root's file under the file's name, and lets go.
// The run that waited must not follow the link.
TEST(HostileOwner, LinkPutInPlaceDuringTheLockWaitIsNotFollowed) {
    TempDir dir;
    const std::string path = dir.File("notes.txt");
    const std::string secret = dir.File("secret.conf");
    WriteFileBytes(path, kOld);
    WriteFileBytes(secret, kSecret);
    const int held = ::open(path.c_str(), O_RDONLY);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    FaultInjector injector({});
    auto run = std::async(std::launch::async,
                          [&] { ConvertFile(path, Settings(), CodePage::Open("936")); });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (injector.Roles(Call::Flock).size() < 2 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_GE(injector.Roles(Call::Flock).size(), 2u) << "the run never waited for the lock";
    ASSERT_EQ(::symlink(secret.c_str(), dir.File("link").c_str()), 0);
    ASSERT_EQ(::rename(dir.File("link").c_str(), path.c_str()), 0);
    ::close(held);
    try {
        run.get();
        ADD_FAILURE() << "the run converted what the link leads to";
    } catch (const EWriteError& error) {
        EXPECT_TRUE(IsChangedError(error.what())) << error.what();
    }
    // Refused when the lock came, before a byte of what the link leads to was read.
    EXPECT_TRUE(injector.Roles(Call::Pread).empty());
    EXPECT_TRUE(injector.Roles(Call::Pwrite).empty());
    EXPECT_EQ(ReadFileBytes(secret), kSecret);
    EXPECT_EQ(FolderNames(dir.path()), (std::set<std::string>{"notes.txt", "secret.conf"}));
    EXPECT_TRUE(std::filesystem::is_symlink(path));
}

struct EditAtTheFlush {
    const char* name;
    void (*make)(const std::string& path);
    std::string content_after;
};

// 中文abX: the same size, the old modification time put back, as rsync --inplace -t does.
void RewriteInPlaceKeepingTime(const std::string& path) {
    ASSERT_TRUE(testing::OverwriteKeepingTimes(path, 6, "X"));
}

// An editor saving: a new file renamed over the name.
void SaveByRename(const std::string& path) {
    WriteFileBytes(path + ".swp", "the editor's save\n");
    ASSERT_EQ(::rename((path + ".swp").c_str(), path.c_str()), 0);
}

class SaveDuringTheFlush : public ::testing::TestWithParam<EditAtTheFlush> {};

// An edit made while the new content is being flushed to disk, which is when a run without
// a new backup spends its longest moment, is seen by the last look, which comes after it.
TEST_P(SaveDuringTheFlush, IsKept) {
    const EditAtTheFlush& edit = GetParam();
    TempDir dir;
    const std::string path = dir.File("notes.txt");
    WriteFileBytes(path, kOld);
    WriteFileBytes(path + ".bak", "earlier\n");
    const Fault save{Call::Fdatasync, 0, 0, [&] { edit.make(path); }};
    FaultInjector injector({}, &save);
    try {
        ConvertFile(path, Settings(), CodePage::Open("936"));
        ADD_FAILURE() << "the edit was overwritten";
    } catch (const EWriteError& error) {
        EXPECT_TRUE(IsChangedError(error.what())) << error.what();
    }
    EXPECT_TRUE(injector.Fired());
    // Seen before any exchange was made.
    EXPECT_TRUE(injector.Roles(Call::Renameat2).empty());
    EXPECT_EQ(ReadFileBytes(path), edit.content_after);
    EXPECT_EQ(ReadFileBytes(path + ".bak"), "earlier\n");
    EXPECT_EQ(FolderNames(dir.path()), (std::set<std::string>{"notes.txt", "notes.txt.bak"}));
}

INSTANTIATE_TEST_SUITE_P(
    Edits, SaveDuringTheFlush,
    ::testing::Values(EditAtTheFlush{"SavedByRename", SaveByRename, "the editor's save\n"},
                      EditAtTheFlush{"RewrittenKeepingSizeAndTime", RewriteInPlaceKeepingTime,
                                     "\xD6\xD0\xCE\xC4"
                                     "abX\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// A stop asked for while someone else holds the file's lock ends the wait at once.
TEST(HostileOwner, StopDuringTheLockWaitLeavesTheFileAsItWas) {
    TempDir dir;
    const std::string path = dir.File("notes.txt");
    WriteFileBytes(path, kOld);
    const int held = ::open(path.c_str(), O_RDONLY);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    // Wants a stop the third time it is asked.
    struct ThirdTimeStops : RunObserver {
        std::atomic<int> asked = 0;
        bool StopWanted() override { return ++asked >= 3; }
    } observer;
    const CodePage gbk = CodePage::Open("936");
    auto run =
        std::async(std::launch::async, [&] { ConvertFile(path, Settings(), gbk, observer); });
    const bool ended = run.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    ::close(held);  // lets a run that ignored the stop finish
    EXPECT_TRUE(ended) << "the stop did not end the wait";
    EXPECT_THROW(run.get(), EConversionStopped);
    EXPECT_EQ(observer.asked, 3);
    EXPECT_EQ(ReadFileBytes(path), kOld);
    EXPECT_EQ(FolderNames(dir.path()), std::set<std::string>{"notes.txt"});
}

// Where there are no hard links the backup is a copy, and it is on disk before the old
// file gives up its name: a crash right after the exchange still leaves the old content.
TEST(HostileOwner, BackupCopyReachesTheDiskBeforeTheExchange) {
    TempDir dir;
    const std::string path = dir.File("notes.txt");
    WriteFileBytes(path, kOld);
    FaultInjector* injector = nullptr;
    bool copy_flushed = false;
    const Fault at_exchange{Call::Renameat2, 0, 0, [&] {
                                const std::vector<testing::Role> flushed =
                                    injector->Roles(Call::Fdatasync);
                                copy_flushed = std::find(flushed.begin(), flushed.end(),
                                                         testing::Role::Backup) != flushed.end();
                            }};
    FaultInjector active({.no_unnamed_files = true, .no_hard_links = true}, &at_exchange);
    injector = &active;
    ConvertFile(path, Settings(), CodePage::Open("936"));
    EXPECT_TRUE(active.Fired());
    EXPECT_TRUE(copy_flushed);
    EXPECT_EQ(ReadFileBytes(path), kNew);
    EXPECT_EQ(ReadFileBytes(path + ".bak"), kOld);
}

// FS_IOC_SETFLAGS, where the file system has the flag; false otherwise.
bool SetInodeFlag(const std::string& path, int flag, bool on) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
    int flags = 0;
    bool done = fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? flags | flag : flags & ~flag;
    done = done && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    if (fd >= 0) {
        ::close(fd);
    }
    return done;
}

struct FixedNameCase {
    const char* name;
    bool on_folder;  // else on the file
    int flag;
};

class FixedName : public ::testing::TestWithParam<FixedNameCase> {};

// A name that cannot be replaced (even root cannot) is refused before anything is made: a
// backup link or a temporary file would stay there for good.
TEST_P(FixedName, IsRefusedBeforeAnythingIsMade) {
    const FixedNameCase& c = GetParam();
    TempDir dir;
    const std::string folder = dir.File("d");
    std::filesystem::create_directory(folder);
    const std::string path = folder + "/f.txt";
    WriteFileBytes(path, kOld);
    const std::string flagged = c.on_folder ? folder : path;
    if (!SetInodeFlag(flagged, c.flag, true)) {
        GTEST_SKIP() << "this file system has no such flag, or setting it needs privilege";
    }
    std::string failure;
    try {
        ConvertFile(path, Settings(), CodePage::Open("936"));
    } catch (const EFCreateError& error) {
        failure = error.what();
    }
    const std::set<std::string> names = FolderNames(folder);
    const std::string content = ReadFileBytes(path);
    SetInodeFlag(flagged, c.flag, false);
    EXPECT_EQ(failure, "Cannot create file \"" + path + "\". Operation not permitted");
    EXPECT_EQ(names, std::set<std::string>{"f.txt"});
    EXPECT_EQ(content, kOld);
}

INSTANTIATE_TEST_SUITE_P(Flags, FixedName,
                         ::testing::Values(FixedNameCase{"AppendOnlyFolder", true, FS_APPEND_FL},
                                           FixedNameCase{"ImmutableFolder", true, FS_IMMUTABLE_FL},
                                           FixedNameCase{"AppendOnlyFile", false, FS_APPEND_FL}),
                         [](const auto& info) { return std::string(info.param.name); });

using HostileOwnerDeathTest = ::testing::Test;

// In a sticky folder (such as /tmp) an ordinary user may write another's file but not
// replace its name: refused before a backup link is made that the user could not remove.
TEST_F(HostileOwnerDeathTest, StickyFolderOfSomeoneElsesIsRefusedBeforeAnythingIsMade) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root, to give the file and folder to two different users";
    }
    TempDir dir;
    const std::string folder = dir.File("shared");
    std::filesystem::create_directory(folder);
    ::chmod(dir.path().c_str(), 0755);
    ::chmod(folder.c_str(), 01777);
    const std::string path = folder + "/rootw.txt";
    WriteFileBytes(path, kOld);
    ::chmod(path.c_str(), 0666);
    EXPECT_EXIT(
        {
            testing::BecomeOrdinaryUser();
            try {
                ConvertFile(path, Settings(), CodePage::Open("936"));
            } catch (const EFCreateError& error) {
                const bool refused = std::string(error.what()) ==
                                     "Cannot create file \"" + path + "\". Operation not permitted";
                const bool untouched = ReadFileBytes(path) == kOld &&
                                       FolderNames(folder) == std::set<std::string>{"rootw.txt"};
                std::exit(refused && untouched ? 0 : 1);
            }
            std::exit(2);
        },
        ::testing::ExitedWithCode(0), "");
}

struct ListedLinkCase {
    const char* name;
    bool link_is_users;
    bool target_is_users;
    bool followed;
};

// Root runs the program; the link and what it leads to belong to root or to an ordinary
// user, as the case says.
class ListedLink : public ::testing::TestWithParam<ListedLinkCase> {
  protected:
    void SetUp() override {
        if (::geteuid() != 0) {
            GTEST_SKIP() << "needs root, to give the link and its target to two different users";
        }
    }
    // Makes `link`, leading to `target`, and gives each its owner.
    static void Link(const std::string& target, const std::string& link) {
        constexpr uid_t kUser = 65534;
        ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
        if (GetParam().link_is_users) {
            ASSERT_EQ(::lchown(link.c_str(), kUser, static_cast<gid_t>(-1)), 0);
        }
        if (GetParam().target_is_users) {
            ASSERT_EQ(::chown(target.c_str(), kUser, static_cast<gid_t>(-1)), 0);
        }
    }
};

// Root lists a folder of a user's with a shell glob, and one of the names is the user's link
// to a file of root's: as the kernel's rule for sticky folders does, the link is followed
// only when it is root's own or leads to a file of its owner's. Restoring is held to the
// same rule, so a user's link cannot have root put a backup back over root's file.
TEST_P(ListedLink, IsFollowedOnlyWhereItsOwnerOwnsTheTargetOrRunsTheProgram) {
    const ListedLinkCase& link_case = GetParam();
    TempDir dir;
    const std::string target = dir.File("target.txt");
    const std::string link = dir.File("link.txt");
    WriteFileBytes(target, kOld);
    WriteFileBytes(target + ".bak", kSecret);
    ASSERT_NO_FATAL_FAILURE(Link(target, link));
    std::string failure;
    try {
        ConvertFile(link, Settings(), CodePage::Open("936"));
    } catch (const EFOpenError& error) {
        failure = error.what();
    }
    if (link_case.followed) {
        EXPECT_EQ(failure, "");
        EXPECT_EQ(ReadFileBytes(target), kNew);
        return;
    }
    EXPECT_EQ(failure, "Cannot open file \"" + link +
                           "\". A link of user 65534 to a file of user 0 "
                           "is not followed");
    EXPECT_THROW(RestoreListed(std::vector<std::string>{link}, WalkOptions{}, Unobserved()),
                 EFOpenError);
    EXPECT_EQ(ReadFileBytes(target), kOld);
    EXPECT_EQ(ReadFileBytes(target + ".bak"), kSecret);
    EXPECT_EQ(FolderNames(dir.path()),
              (std::set<std::string>{"link.txt", "target.txt", "target.txt.bak"}));
}

// The same for a listed link to a folder, which is walked: root is never led by a user's
// link into a folder of root's, whether it converts, looks or restores.
TEST_P(ListedLink, ToAFolderIsWalkedOnlyWhereItsOwnerOwnsTheFolderOrRunsTheProgram) {
    const ListedLinkCase& link_case = GetParam();
    TempDir dir;
    const std::string folder = dir.File("folder");
    const std::string link = dir.File("link");
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    const std::string target = folder + "/target.txt";
    WriteFileBytes(target, kOld);
    WriteFileBytes(target + ".bak", kSecret);
    ASSERT_NO_FATAL_FAILURE(Link(folder, link));
    const std::vector<std::string> listed{link + "/"};
    const CodePage gbk = CodePage::Open("936");
    FixedSteps steps(Settings(), gbk);
    std::string failure;
    try {
        ConvertListed(listed, WalkOptions{}, steps, Unobserved(), 1);
    } catch (const EFOpenError& error) {
        failure = error.what();
    }
    if (link_case.followed) {
        EXPECT_EQ(failure, "");
        EXPECT_EQ(ReadFileBytes(target), kNew);
        return;
    }
    EXPECT_EQ(failure, "Cannot open file \"" + listed[0] +
                           "\". A link of user 65534 to a folder of user 0 is not followed");
    EXPECT_THROW(PreviewListed(listed, WalkOptions{}, Settings(), gbk, Unobserved()), EFOpenError);
    EXPECT_THROW(RestoreListed(listed, WalkOptions{}, Unobserved()), EFOpenError);
    EXPECT_EQ(ReadFileBytes(target), kOld);
    EXPECT_EQ(ReadFileBytes(target + ".bak"), kSecret);
    EXPECT_EQ(FolderNames(folder), (std::set<std::string>{"target.txt", "target.txt.bak"}));
}

INSTANTIATE_TEST_SUITE_P(
    Owners, ListedLink,
    ::testing::Values(ListedLinkCase{"RootsLinkToRootsFile", false, false, true},
                      ListedLinkCase{"UsersLinkToRootsFile", true, false, false},
                      ListedLinkCase{"UsersLinkToUsersFile", true, true, true},
                      ListedLinkCase{"RootsLinkToUsersFile", false, true, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quorvex
