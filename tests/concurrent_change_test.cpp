// Someone else touching a file while it is converted: another run of the program waits
// for it, any other change makes the conversion stand back.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "base/stream_errors.h"
#include "fault_injection.h"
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

// 中文abc, in GBK.
const std::string kOld =
    "\xD6\xD0\xCE\xC4"
    "abc\n";

ConversionSettings Replacing(std::u16string find, std::u16string replacement) {
    return {{{std::move(find), std::move(replacement)}}, ExportFormat::Keep};
}

struct Change {
    const char* name;
    void (*make)(const std::string& path);
    std::string content_after;  // what the other writer left under the path
};

const Change kChanges[] = {
    {"LineAppended",
     [](const std::string& path) { std::ofstream(path, std::ios::app) << "appended\n"; },
     kOld + "appended\n"},
    {"SameSizeRewritten",
     [](const std::string& path) {
         const int fd = ::open(path.c_str(), O_WRONLY);
         ASSERT_EQ(::pwrite(fd, "X", 1, 6), 1);
         ::close(fd);
     },
     "\xD6\xD0\xCE\xC4"
     "abX\n"},
    // What rsync --inplace -t does: the same size, and the old modification time put back.
    {"SameSizeAndTimeRewritten",
     [](const std::string& path) { ASSERT_TRUE(testing::OverwriteKeepingTimes(path, 6, "X")); },
     "\xD6\xD0\xCE\xC4"
     "abX\n"},
    {"ReplacedByAnotherFile",
     [](const std::string& path) {
         WriteFileBytes(path + ".other", "saved by an editor\n");
         ASSERT_EQ(::rename((path + ".other").c_str(), path.c_str()), 0);
     },
     "saved by an editor\n"},
};

class ChangedWhileConverted : public ::testing::TestWithParam<Change> {};

// The change is made just as the new content is first written, after the old was read.
TEST_P(ChangedWhileConverted, IsRefusedAndKeepsWhatTheOtherWriterMade) {
    const Change& change = GetParam();
    TempDir dir;
    const std::string path = dir.File("a.txt");
    WriteFileBytes(path, kOld);
    const Fault fault{Call::Pwrite, 0, 0, [&] { change.make(path); }};
    FaultInjector injector({}, &fault);
    try {
        ConvertFile(path, Replacing(u"中", u"之"), CodePage::Open("936"));
        ADD_FAILURE() << "a file changed during its conversion was replaced";
    } catch (const EWriteError& error) {
        EXPECT_NE(std::string(error.what()).find("changed"), std::string::npos) << error.what();
    }
    EXPECT_TRUE(injector.Fired());
    EXPECT_EQ(ReadFileBytes(path), change.content_after);
    EXPECT_EQ(FolderNames(dir.path()), std::set<std::string>{"a.txt"});
}

INSTANTIATE_TEST_SUITE_P(Changes, ChangedWhileConverted, ::testing::ValuesIn(kChanges),
                         [](const auto& info) { return std::string(info.param.name); });

struct ReadFault {
    const char* name;
    int nth_read;    // among the file's reads: 0 is its byte-order mark, 1 its first piece
                     // (which shows it is GBK), 2 to 5 the pieces converted after it
    bool shortened;  // cut short by someone else just before the read; else the read fails
    const char* reason;
};

const char kShortened[] = "The file became shorter while it was being read";

class ReadFailure : public ::testing::TestWithParam<ReadFault> {};

// A read that fails, or that finds the file cut short since it was opened, stops the
// conversion with a message naming the file and why; nothing is left beside the file.
TEST_P(ReadFailure, NamesTheFileAndTheReason) {
    const ReadFault& c = GetParam();
    TempDir dir;
    const std::string path = dir.File("a.txt");
    const std::string content = "\xD6\xD0" + std::string(5 * 4096 - 2, 'a');
    WriteFileBytes(path, content);
    const Fault fault = c.shortened ? Fault{Call::Pread, c.nth_read, 0,
                                            [&] { ASSERT_EQ(::truncate(path.c_str(), 100), 0); }}
                                    : Fault{Call::Pread, c.nth_read, EIO, {}};
    const ConversionSettings settings = Replacing(u"a", u"b");
    const CodePage gbk = CodePage::Open("936");
    FixedSteps steps(settings, gbk);
    steps.piece_size = 4096;
    std::string message = "no EReadError";
    {
        FaultInjector injector({}, &fault);
        try {
            ConvertFile(path, steps);
        } catch (const EReadError& error) {
            message = error.what();
        }
        EXPECT_TRUE(injector.Fired());
    }
    EXPECT_EQ(message, "Cannot read file \"" + path + "\". " + c.reason);
    EXPECT_EQ(ReadFileBytes(path), c.shortened ? content.substr(0, 100) : content);
    EXPECT_EQ(FolderNames(dir.path()), std::set<std::string>{"a.txt"});
}

INSTANTIATE_TEST_SUITE_P(
    Reads, ReadFailure,
    ::testing::Values(ReadFault{"MarkUnreadable", 0, false, "Input/output error"},
                      ReadFault{"ShortenedBeforeTheFirstPiece", 1, true, kShortened},
                      ReadFault{"ShortenedWhileConverted", 3, true, kShortened},
                      ReadFault{"PieceUnreadableWhileConverted", 3, false, "Input/output error"}),
    [](const auto& info) { return std::string(info.param.name); });

// A second run on the same file starts while the first is writing; it must wait for the
// first and then convert what the first wrote, so that neither edit is lost.
TEST(ConcurrentRuns, TwoRunsOnOneFileBothLand) {
    TempDir dir;
    const std::string path = dir.File("a.txt");
    WriteFileBytes(path, kOld);
    const CodePage gbk = CodePage::Open("936");
    std::future<void> second;
    bool second_waited = false;
    FaultInjector* injector = nullptr;
    // The first run takes the lock once; any try beyond the second run's first is a wait.
    const auto lock_tries = [&] { return injector->Roles(Call::Flock).size(); };
    const Fault fault{
        Call::Pwrite, 0, 0, [&] {
            second = std::async(std::launch::async,
                                [&] { ConvertFile(path, Replacing(u"文", u"字"), gbk); });
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (!(second_waited = lock_tries() > 2) &&
                   std::chrono::steady_clock::now() < deadline) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }};
    {
        FaultInjector active({}, &fault);
        injector = &active;
        ConvertFile(path, Replacing(u"中", u"之"), gbk);
        ASSERT_TRUE(second.valid());
        second.get();
    }
    EXPECT_TRUE(second_waited) << "the second run did not wait for the first";
    EXPECT_EQ(ReadFileBytes(path),
              "\xD6\xAE\xD7\xD6"
              "abc\n");  // 之字abc
    EXPECT_EQ(ReadFileBytes(path + ".bak"), kOld);
    EXPECT_EQ(FolderNames(dir.path()), (std::set<std::string>{"a.txt", "a.txt.bak"}));
}

}  // namespace
}  // namespace quorvex
