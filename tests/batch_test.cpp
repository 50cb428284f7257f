#include "run/batch.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <iterator>
#include <map>
#include <mutex>
#include <new>
#include <set>
#include <string_view>
#include <thread>
#include <vector>

#include "base/stream_errors.h"
#include "fault_injection.h"
#include "files/system_calls.h"
#include "test_files.h"
#include "whole_content.h"

namespace quorvex {
namespace {

using std::string_literals::operator""s;
using testing::Exists;
using testing::FolderNames;
using testing::Hex;
using testing::ReadFileBytes;
using testing::TempDir;
using testing::WriteFileBytes;

// Records what the run told it.
class Recorder : public RunObserver {
  public:
    void FileStarted(std::size_t index, const RunFile&) override { started.push_back(index); }
    void FileDone(std::size_t index, const FileReport& report) override {
        done.push_back(index);
        replacements.push_back(report.replacements);
    }

    std::vector<std::size_t> started;
    std::vector<std::size_t> done;
    std::vector<std::size_t> replacements;
};

std::vector<std::size_t> Indices(std::size_t count) {
    std::vector<std::size_t> indices(count);
    for (std::size_t i = 0; i < count; ++i) {
        indices[i] = i;
    }
    return indices;
}

// Every case runs one file after another and with the files prepared ahead on several
// threads: what the run does must be the same.
class Batch : public ::testing::TestWithParam<unsigned> {
  protected:
    void Convert(const std::vector<std::string>& paths, RunObserver& observer) {
        testing::ConvertAll(paths, settings_, gbk_, observer, GetParam());
    }
    void Convert(const std::vector<std::string>& paths) { Convert(paths, recorder_); }

    // Files named 0.txt, 1.txt, ... holding "a".
    std::vector<std::string> Files(int count) {
        std::vector<std::string> paths;
        for (int i = 0; i < count; ++i) {
            paths.push_back(dir_.File(std::to_string(i) + ".txt"));
            WriteFileBytes(paths.back(), "a");
        }
        return paths;
    }

    // Which of the files were converted; "a" is old, "ab" new, anything else a fault.
    std::vector<bool> Converted(const std::vector<std::string>& paths) {
        std::vector<bool> converted;
        for (const std::string& path : paths) {
            const std::string content = ReadFileBytes(path);
            EXPECT_TRUE(content == "a" || content == "ab") << path << ": " << content;
            converted.push_back(content == "ab");
            EXPECT_EQ(Exists(path + ".bak"), content == "ab") << path;
        }
        return converted;
    }

    TempDir dir_;
    const CodePage gbk_ = CodePage::Open("936");
    const ConversionSettings settings_{{{u"a", u"ab"}}, ExportFormat::Keep};
    Recorder recorder_;
    std::vector<std::size_t>& started_ = recorder_.started;
    std::vector<std::size_t>& done_ = recorder_.done;
    std::vector<std::size_t>& replacements_ = recorder_.replacements;
};

TEST_P(Batch, ConvertsInListOrder) {
    const std::vector<std::string> paths{dir_.File("1.txt"), dir_.File("2.txt")};
    WriteFileBytes(paths[0], "a");
    WriteFileBytes(paths[1], "aa");
    Convert(paths);
    EXPECT_EQ(started_, (std::vector<std::size_t>{0, 1}));
    EXPECT_EQ(done_, (std::vector<std::size_t>{0, 1}));
    EXPECT_EQ(replacements_, (std::vector<std::size_t>{1, 2}));
    EXPECT_EQ(ReadFileBytes(paths[1]), "abab");
}

TEST_P(Batch, ToldInListOrderForManyFiles) {
    const std::vector<std::string> paths = Files(200);
    Convert(paths);
    EXPECT_EQ(started_, Indices(200));
    EXPECT_EQ(done_, Indices(200));
    EXPECT_EQ(Converted(paths), std::vector<bool>(200, true));
}

TEST_P(Batch, StopsAtAFileThatCannotBeOpened) {
    const std::vector<std::string> paths{dir_.File("1.txt"), dir_.File("missing.txt"),
                                         dir_.File("3.txt")};
    WriteFileBytes(paths[0], "a");
    WriteFileBytes(paths[2], "a");
    try {
        Convert(paths);
        FAIL() << "the missing file was not reported";
    } catch (const EFOpenError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "Cannot open file \"" + paths[1] + "\". No such file or directory");
    }
    EXPECT_EQ(done_, (std::vector<std::size_t>{0}));
    EXPECT_EQ(started_, (std::vector<std::size_t>{0, 1}));
    EXPECT_EQ(ReadFileBytes(paths[0]), "ab");
    EXPECT_EQ(ReadFileBytes(paths[2]), "a");
    EXPECT_FALSE(Exists(paths[2] + ".bak"));
}

// A failure while a file is put in place (a folder stands under its backup's name) comes
// after later files were prepared: those are dropped, never named, and stay as they were.
TEST_P(Batch, FirstFailureInTheMiddleLeavesTheRestUntouched) {
    const std::vector<std::string> paths = Files(40);
    std::filesystem::create_directory(paths[20] + ".bak");
    try {
        Convert(paths);
        FAIL() << "the failure was not reported";
    } catch (const EFCreateError& error) {
        EXPECT_NE(std::string(error.what()).find(paths[20] + ".bak"), std::string::npos)
            << error.what();
    }
    EXPECT_EQ(done_, Indices(20));
    std::vector<bool> expected(40, false);
    std::fill(expected.begin(), expected.begin() + 20, true);
    std::filesystem::remove(paths[20] + ".bak");
    EXPECT_EQ(Converted(paths), expected);
    EXPECT_EQ(FolderNames(dir_.path()).size(), 60u) << "40 files and 20 backups, nothing else";
}

// The same file reached again, by name and through a symbolic link, is converted again each
// time, from what the conversion before made of it. A second hard link to a file reached
// just before is the old file, now also its backup, and is converted once that is done.
TEST_P(Batch, SameFileReachedAgainIsConvertedAfterItsEarlierConversion) {
    const std::string path = dir_.File("1.txt");
    const std::string other = dir_.File("other.txt");
    WriteFileBytes(path, "a");
    WriteFileBytes(other, "a");
    ASSERT_EQ(::symlink("1.txt", dir_.File("link.txt").c_str()), 0);
    ASSERT_EQ(::link(path.c_str(), dir_.File("hard.txt").c_str()), 0);
    Convert({dir_.File("hard.txt"), path, other, path, dir_.File("link.txt"), other});
    EXPECT_EQ(ReadFileBytes(path), "abbb");
    EXPECT_EQ(ReadFileBytes(other), "abb");
    EXPECT_EQ(ReadFileBytes(path + ".bak"), "a") << "the first backup stays";
    EXPECT_EQ(ReadFileBytes(dir_.File("hard.txt")), "ab");
    EXPECT_EQ(ReadFileBytes(dir_.File("hard.txt.bak")), "a");
    EXPECT_EQ(replacements_, std::vector<std::size_t>(6, 1));
}

// Where the file system takes no locks, the run itself sees that a file it reaches again
// is one it has in flight, and waits for that conversion to be in place.
TEST_P(Batch, SameFileReachedAgainWithoutLocksWaitsForItsEarlierConversion) {
    const std::vector<std::string> paths = Files(2);
    const std::string path = dir_.File("same.txt");
    WriteFileBytes(path, "a");
    {
        testing::FaultInjector injector({.no_locks = true});
        Convert({path, paths[0], path, paths[1], path});
    }
    EXPECT_EQ(ReadFileBytes(path), "abbb");
    EXPECT_EQ(ReadFileBytes(path + ".bak"), "a");
    EXPECT_EQ(ReadFileBytes(paths[1]), "ab");
}

// Keeps the first conversion of a file from being put in place until the run has opened
// every listed file once, so that the earlier conversion is still in flight when the run
// reaches the file again, however the threads happen to be scheduled. Works through the
// calls in use when it is made (a fault injector's, say).
class FirstExchangeHeld {
  public:
    FirstExchangeHeld(const std::vector<std::string>& listed_names, std::string held)
        : names_(listed_names.begin(), listed_names.end()),
          held_(std::move(held)),
          opens_awaited_(listed_names.size()),
          below_(Sys()),
          calls_(Calls()) {
        g_held = this;
    }
    ~FirstExchangeHeld() { g_held = nullptr; }
    FirstExchangeHeld(const FirstExchangeHeld&) = delete;
    FirstExchangeHeld& operator=(const FirstExchangeHeld&) = delete;

    // Whether the file was reached again while its first conversion waited to be put in
    // place; otherwise the run showed nothing of what it does then.
    bool Overlapped() const {
        std::lock_guard lock(mutex_);
        return released_ && !gave_up_;
    }

  private:
    // Long enough never to be reached by a run that opens the files as it should; it only
    // keeps a run that does not from hanging the suite.
    static constexpr std::chrono::seconds kGiveUpAfter{60};

    SystemCalls Calls() const {
        SystemCalls calls = below_;
        calls.openat = [](int folder, const char* name, int flags, mode_t mode) {
            const int fd = g_held->below_.openat(folder, name, flags, mode);
            if (g_held->names_.count(name) != 0) {
                {
                    std::lock_guard lock(g_held->mutex_);
                    ++g_held->opens_;
                }
                g_held->opened_.notify_all();
            }
            return fd;
        };
        calls.renameat2 = [](int from_folder, const char* from, int to_folder, const char* to,
                             unsigned flags) {
            g_held->HoldFirstExchange(to);
            return g_held->below_.renameat2(from_folder, from, to_folder, to, flags);
        };
        return calls;
    }

    void HoldFirstExchange(std::string_view to) {
        std::unique_lock lock(mutex_);
        if (released_ || to != held_) {
            return;
        }
        released_ = true;
        gave_up_ =
            !opened_.wait_for(lock, kGiveUpAfter, [this] { return opens_ >= opens_awaited_; });
    }

    static inline FirstExchangeHeld* g_held = nullptr;

    const std::set<std::string, std::less<>> names_;
    const std::string held_;
    const std::size_t opens_awaited_;
    const SystemCalls below_;
    mutable std::mutex mutex_;
    std::condition_variable opened_;
    std::size_t opens_ = 0;
    bool released_ = false;
    bool gave_up_ = false;
    ScopedSystemCalls calls_;  // last: in place once the rest is ready
};

struct ReachedAgainCase {
    const char* name;
    std::vector<std::string> listed;            // names in the folder, which holds 1.txt ("a")
    bool hard_link;                             // hard.txt is another hard link to 1.txt
    std::map<std::string, std::string> folder;  // every name in the folder afterwards
};

void PrintTo(const ReachedAgainCase& c, std::ostream* out) {
    *out << c.name;
}

class ReachedAgainWithoutLocks : public ::testing::TestWithParam<ReachedAgainCase> {};

// On a file system without locks, with the earlier conversion of a file still in flight
// (on another thread) when the run reaches the file again: listed twice, the second
// conversion starts from what the first put in place; through another hard link it starts
// from the old file, now also the first one's backup. Either way both are put in place, one
// after the other, and neither is refused as changed by someone else.
TEST_P(ReachedAgainWithoutLocks, EarlierConversionIsInPlaceBeforeTheFileIsReadAgain) {
    const ReachedAgainCase& c = GetParam();
    TempDir dir;
    WriteFileBytes(dir.File("1.txt"), "a");
    if (c.hard_link) {
        ASSERT_EQ(::link(dir.File("1.txt").c_str(), dir.File("hard.txt").c_str()), 0);
    }
    std::vector<std::string> paths;
    for (const std::string& name : c.listed) {
        paths.push_back(dir.File(name));
    }
    Recorder recorder;
    {
        testing::FaultInjector injector({.no_locks = true});
        FirstExchangeHeld held(c.listed, c.listed.front());
        EXPECT_NO_THROW(testing::ConvertAll(paths,
                                            ConversionSettings{{{u"a", u"ab"}}, ExportFormat::Keep},
                                            CodePage::Open("936"), recorder, 4));
        EXPECT_TRUE(held.Overlapped()) << "the file was not reached again while its first "
                                          "conversion was in flight";
    }
    EXPECT_EQ(recorder.done, Indices(c.listed.size()));
    EXPECT_EQ(recorder.replacements, std::vector<std::size_t>(c.listed.size(), 1));
    std::map<std::string, std::string> folder;
    for (const std::string& name : FolderNames(dir.path())) {
        folder[name] = ReadFileBytes(dir.File(name));
    }
    EXPECT_EQ(folder, c.folder);
}

INSTANTIATE_TEST_SUITE_P(
    Threads, ReachedAgainWithoutLocks,
    ::testing::Values(
        ReachedAgainCase{
            "ListedTwice", {"1.txt", "1.txt"}, false, {{"1.txt", "abb"}, {"1.txt.bak", "a"}}},
        ReachedAgainCase{
            "TwoHardLinks",
            {"hard.txt", "1.txt"},
            true,
            {{"1.txt", "ab"}, {"1.txt.bak", "a"}, {"hard.txt", "ab"}, {"hard.txt.bak", "a"}}}),
    [](const ::testing::TestParamInfo<ReachedAgainCase>& info) { return info.param.name; });

// Asked to stop after the fifth file is told done, the run ends: the files it told done are
// converted, the rest untouched, nothing left behind.
TEST_P(Batch, StopEndsTheRunAfterTheFilesToldDone) {
    const std::vector<std::string> paths = Files(40);
    struct StopsAfterFive : Recorder {
        bool StopWanted() override { return done.size() >= 5; }
    } observer;
    EXPECT_THROW(Convert(paths, observer), EConversionStopped);
    ASSERT_GE(observer.done.size(), 5u);
    const std::vector<bool> converted = Converted(paths);
    std::vector<bool> expected(40, false);
    std::fill(expected.begin(), expected.begin() + static_cast<long>(observer.done.size()), true);
    EXPECT_EQ(converted, expected);
    EXPECT_EQ(observer.done, Indices(observer.done.size()));
    EXPECT_EQ(FolderNames(dir_.path()).size(), 40 + observer.done.size());
}

// Also notes, file by file, whether each was written.
struct WrittenRecorder : Recorder {
    void FileDone(std::size_t index, const FileReport& report) override {
        Recorder::FileDone(index, report);
        written.push_back(report.written);
    }
    std::vector<bool> written;
};

// A walked file that the walk read whole, and that holds no search text, would come out the
// same: it is told unchanged without being opened again, and so never locked. One that
// changes is converted, so is a UTF-8 file whose mark is not written back; a replacement
// the code page lacks is still reported.
TEST_P(Batch, WalkLeavesFilesWithoutTheTextUnopened) {
    const std::string folder = dir_.File("tree");
    std::filesystem::create_directory(folder);
    WriteFileBytes(folder + "/1.txt", "xyz");
    WriteFileBytes(folder + "/2.txt", "a");
    WriteFileBytes(folder + "/3.txt", "\xD6\xD0");
    WriteFileBytes(folder + "/4.txt", "\xEF\xBB\xBFxyz");
    WrittenRecorder observer;
    FixedSteps steps(settings_, gbk_);
    {
        testing::FaultInjector injector({});
        ConvertListed(std::vector<std::string>{folder}, WalkOptions{}, steps, observer, GetParam());
        const std::vector<testing::Role> locked = injector.Roles(testing::Call::Flock);
        EXPECT_EQ(std::count(locked.begin(), locked.end(), testing::Role::Source), 2)
            << "a file left alone was locked";
    }
    EXPECT_EQ(observer.done, Indices(4));
    EXPECT_EQ(observer.written, (std::vector<bool>{false, true, false, true}));
    EXPECT_EQ(ReadFileBytes(folder + "/2.txt"), "ab");
    EXPECT_EQ(ReadFileBytes(folder + "/4.txt"), "xyz");
    EXPECT_EQ(FolderNames(folder).size(), 6u) << "four files and two backups";

    FixedSteps lacking(ConversionSettings{{{u"q", u"😀"}}, ExportFormat::Keep}, gbk_);
    EXPECT_THROW(ConvertListed(std::vector<std::string>{folder}, WalkOptions{}, lacking, recorder_,
                               GetParam()),
                 EEncodingError);
}

// The text is looked for in a walked file's bytes in every encoding the file may have: 中 is
// 4E 2D only in UTF-16BE, and such a file is converted, not left alone; one without the text
// is left unopened.
TEST_P(Batch, WalkConvertsAUtf16BEFileWithTheText) {
    const std::string folder = dir_.File("tree");
    std::filesystem::create_directory(folder);
    WriteFileBytes(folder + "/1.txt", "\xFE\xFF\0x\x4E\x2D"s);  // x中
    WriteFileBytes(folder + "/2.txt", "\xFE\xFF\0x\x65\x87"s);  // x文
    WrittenRecorder observer;
    FixedSteps steps(ConversionSettings{{{u"中", u"文"}}, ExportFormat::Keep}, gbk_);
    {
        testing::FaultInjector injector({});
        ConvertListed(std::vector<std::string>{folder}, WalkOptions{}, steps, observer, GetParam());
        const std::vector<testing::Role> locked = injector.Roles(testing::Call::Flock);
        EXPECT_EQ(std::count(locked.begin(), locked.end(), testing::Role::Source), 1)
            << "a file without the text was opened, or the one with it was not";
    }
    EXPECT_EQ(observer.written, (std::vector<bool>{true, false}));
    EXPECT_EQ(Hex(ReadFileBytes(folder + "/1.txt")), Hex("\xFE\xFF\0x\x65\x87"s));
}

// Steps that note on which threads the run asks whether a file is left alone.
class NotingLeftAlone final : public FileSteps {
  public:
    NotingLeftAlone(const ConversionSettings& settings, const CodePage& ansi)
        : FileSteps(ansi), fixed_(settings, ansi) {}
    std::unique_ptr<ContentReplacer> ReplaceInContent(const Encoding& encoding) override {
        return fixed_.ReplaceInContent(encoding);
    }
    std::unique_ptr<ExportedOutput> WriteOutput(const std::string& path,
                                                const SourceFile& source) override {
        return fixed_.WriteOutput(path, source);
    }
    bool LeavesAlone(std::string_view content) const override {
        std::lock_guard lock(mutex_);
        asked_on.push_back(std::this_thread::get_id());
        return fixed_.LeavesAlone(content);
    }

    mutable std::vector<std::thread::id> asked_on;

  private:
    FixedSteps fixed_;
    mutable std::mutex mutex_;
};

// Notes each file's report by its name.
struct ReportsByName : RunObserver {
    void FileStarted(std::size_t index, const RunFile& file) override {
        names[index] = std::filesystem::path(file.path).filename();
    }
    void FileDone(std::size_t index, const FileReport& report) override {
        reports[names.at(index)] = report;
    }
    std::map<std::size_t, std::string> names;
    std::map<std::string, FileReport> reports;
};

// Whether a walked file is left alone is asked once for each file, and on several threads
// never on the caller's, which hands every file on in turn; what was settled there is the
// report the observer hears: each file's encoding and mark as read, unwritten.
TEST_P(Batch, LeftAloneIsSettledOnceAndOffTheCallersThread) {
    const std::string folder = dir_.File("tree");
    std::filesystem::create_directory(folder);
    struct Case {
        const char* name;
        std::string content;
        EncodingKind kind;
        bool has_mark;
        bool written;
    };
    const std::vector<Case> cases = {
        {"ascii.txt", "xyz", ekAnsi, false, false},
        {"marked.txt", "\xEF\xBB\xBFxyz", ekUtf8, true, true},  // written without its mark
        {"utf8.txt", "\xE4\xB8\xADxyz", ekUtf8, false, false},
        {"utf16.txt", "\xFF\xFEx\0"s, ekUtf16LE, true, false},
        {"with_text.txt", "xqz", ekAnsi, false, true},
    };
    for (const Case& one : cases) {
        WriteFileBytes(folder + "/" + one.name, one.content);
    }
    NotingLeftAlone steps(ConversionSettings{{{u"q", u"r"}}, ExportFormat::Keep}, gbk_);
    ReportsByName observer;
    ConvertListed(std::vector<std::string>{folder}, WalkOptions{}, steps, observer, GetParam());
    EXPECT_EQ(steps.asked_on.size(), cases.size()) << "a file was asked twice, or never";
    if (GetParam() > 1) {
        EXPECT_EQ(
            std::count(steps.asked_on.begin(), steps.asked_on.end(), std::this_thread::get_id()),
            0);
    }
    for (const Case& one : cases) {
        ASSERT_TRUE(observer.reports.contains(one.name)) << one.name;
        const FileReport& report = observer.reports.at(one.name);
        EXPECT_EQ(report.kind, one.kind) << one.name;
        EXPECT_EQ(report.has_mark, one.has_mark) << one.name;
        EXPECT_EQ(report.written, one.written) << one.name;
    }
    EXPECT_EQ(ReadFileBytes(folder + "/with_text.txt"), "xrz");
}

TEST_P(Batch, PreviewTouchesNothing) {
    const std::string path = dir_.File("1.txt");
    WriteFileBytes(path, "aaa");
    PreviewListed(std::vector<std::string>{path}, WalkOptions{}, settings_, gbk_, recorder_);
    EXPECT_EQ(replacements_, (std::vector<std::size_t>{3}));
    EXPECT_EQ(ReadFileBytes(path), "aaa");
    EXPECT_FALSE(Exists(path + ".bak"));
}

// Memory running out halfway through a file is a failed write of that file, named as any
// other: the file stays as it was, with no backup and no temporary file, and the run ends.
TEST_P(Batch, OutOfMemoryNamesTheFileAndLeavesItAsItWas) {
    const std::vector<std::string> paths = Files(3);
    // Memory runs out as the second file's replaced content is handed on.
    class RunsOutInTheSecond final : public FileSteps {
      public:
        RunsOutInTheSecond(const ConversionSettings& settings, const CodePage& ansi)
            : FileSteps(ansi), fixed_(settings, ansi) {}
        std::unique_ptr<ContentReplacer> ReplaceInContent(const Encoding& encoding) override {
            return fixed_.ReplaceInContent(encoding);
        }
        std::unique_ptr<ExportedOutput> WriteOutput(const std::string& path,
                                                    const SourceFile& source) override {
            if (path.ends_with("1.txt")) {
                throw std::bad_alloc();
            }
            return fixed_.WriteOutput(path, source);
        }

      private:
        FixedSteps fixed_;
    } steps(settings_, gbk_);
    try {
        ConvertListed(paths, WalkOptions{}, steps, recorder_, GetParam());
        FAIL() << "running out of memory was not reported";
    } catch (const EWriteError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "Cannot write file \"" + paths[1] + "\". Cannot allocate memory");
    }
    EXPECT_EQ(done_, (std::vector<std::size_t>{0}));
    EXPECT_EQ(started_, (std::vector<std::size_t>{0, 1}));
    EXPECT_EQ(Converted(paths), (std::vector<bool>{true, false, false}));
    EXPECT_EQ(FolderNames(dir_.path()).size(), 4u) << "three files and one backup, nothing else";
}

INSTANTIATE_TEST_SUITE_P(Threads, Batch, ::testing::Values(1u, 4u),
                         [](const auto& info) { return "j" + std::to_string(info.param); });

}  // namespace
}  // namespace quorvex
