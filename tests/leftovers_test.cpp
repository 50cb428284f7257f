// What a run killed halfway leaves under a temporary name is removed by the next run that
// converts in that folder, and never what a live run still holds.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>

#include "fault_injection.h"
#include "run/batch.h"
#include "pump/file_conversion.h"
#include "test_files.h"
#include "text/code_page.h"

namespace quorvex {
namespace {

using testing::Call;
using testing::Fault;
using testing::FaultInjector;
using testing::FolderNames;
using testing::ReadFileBytes;
using testing::TempDir;
using testing::WriteFileBytes;

ConversionSettings Settings() {
    return {{{u"a", u"b"}}, ExportFormat::Keep};
}

TEST(Leftovers, AKilledRunsGoAndALiveRunsStay) {
    TempDir dir;
    WriteFileBytes(dir.File("x.txt"), "a\n");
    WriteFileBytes(dir.File(".quorvex-Killed"), "new content never put in place\n");
    WriteFileBytes(dir.File(".quorvex-Live01"), "a live run's\n");
    WriteFileBytes(dir.File(".quorvex-longer-name"), "not a name of ours\n");
    WriteFileBytes(dir.File("target"), "someone's\n");
    std::filesystem::create_symlink(dir.File("target"), dir.File(".quorvex-Link01"));
    const int live = ::open(dir.File(".quorvex-Live01").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(live, LOCK_EX), 0);
    ConvertFile(dir.File("x.txt"), Settings(), CodePage::Open("936"));
    ::close(live);
    EXPECT_EQ(FolderNames(dir.path()),
              (std::set<std::string>{"x.txt", "x.txt.bak", ".quorvex-Live01",
                                     ".quorvex-longer-name", ".quorvex-Link01", "target"}));
    EXPECT_EQ(ReadFileBytes(dir.File("target")), "someone's\n");
    EXPECT_EQ(ReadFileBytes(dir.File("x.txt")), "b\n");
}

// At the exchange, the moment a kill would leave the new content under its temporary name,
// that name is locked: a second run looking for leftovers leaves it alone.
TEST(Leftovers, TheNewContentsNameIsLockedUntilItIsInPlace) {
    TempDir dir;
    WriteFileBytes(dir.File("x.txt"), "a\n");
    bool looked = false;
    bool locked = false;
    const Fault at_exchange{
        Call::Renameat2, 0, 0, [&] {
            for (const std::string& name : FolderNames(dir.path())) {
                if (!name.starts_with(".quorvex-")) {
                    continue;
                }
                looked = true;
                const int fd = ::open(dir.File(name).c_str(), O_RDONLY | O_CLOEXEC);
                locked = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
                ::close(fd);
            }
        }};
    {
        FaultInjector injector({}, &at_exchange);
        ConvertFile(dir.File("x.txt"), Settings(), CodePage::Open("936"));
    }
    ASSERT_TRUE(looked) << "no temporary name at the exchange";
    EXPECT_TRUE(locked);
    EXPECT_EQ(FolderNames(dir.path()), (std::set<std::string>{"x.txt", "x.txt.bak"}));
}

// A walk of a converting run clears a folder of leftovers even where it converts nothing
// (the run was killed after its last file there); a dry run touches nothing.
TEST(Leftovers, AConvertingWalkClearsEveryFolderItEnters) {
    TempDir dir;
    std::filesystem::create_directory(dir.path() / "done");
    WriteFileBytes(dir.File("done/x.txt"), "b\n");
    WriteFileBytes(dir.File("done/.quorvex-Killed"), "a\n");
    const std::vector<std::string> listed{dir.path().string()};
    const CodePage gbk = CodePage::Open("936");
    PreviewListed(listed, WalkOptions{}, Settings(), gbk, Unobserved());
    EXPECT_EQ(FolderNames(dir.path() / "done"),
              (std::set<std::string>{"x.txt", ".quorvex-Killed"}));
    FixedSteps steps(Settings(), gbk);
    ConvertListed(listed, WalkOptions{}, steps, Unobserved(), 2);
    EXPECT_EQ(FolderNames(dir.path() / "done"), std::set<std::string>{"x.txt"});
}

}  // namespace
}  // namespace quorvex
