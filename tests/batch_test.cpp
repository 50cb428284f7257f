#include "run/batch.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <new>
#include <vector>

#include "base/stream_errors.h"
#include "test_files.h"
#include "whole_content.h"

namespace quorvex {
namespace {

using testing::Exists;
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

class Batch : public ::testing::Test {
  protected:
    TempDir dir_;
    const CodePage gbk_ = CodePage::Open("936");
    const ConversionSettings settings_{{u"a", u"ab"}, ExportFormat::Keep};
    Recorder recorder_;
    std::vector<std::size_t>& started_ = recorder_.started;
    std::vector<std::size_t>& done_ = recorder_.done;
    std::vector<std::size_t>& replacements_ = recorder_.replacements;
};

TEST_F(Batch, ConvertsInListOrder) {
    const std::vector<std::string> paths{dir_.File("1.txt"), dir_.File("2.txt")};
    WriteFileBytes(paths[0], "a");
    WriteFileBytes(paths[1], "aa");
    testing::ConvertAll(paths, settings_, gbk_, recorder_);
    EXPECT_EQ(started_, (std::vector<std::size_t>{0, 1}));
    EXPECT_EQ(done_, (std::vector<std::size_t>{0, 1}));
    EXPECT_EQ(replacements_, (std::vector<std::size_t>{1, 2}));
    EXPECT_EQ(ReadFileBytes(paths[1]), "abab");
}

TEST_F(Batch, StopsAtTheFirstFailure) {
    const std::vector<std::string> paths{dir_.File("1.txt"), dir_.File("missing.txt"),
                                         dir_.File("3.txt")};
    WriteFileBytes(paths[0], "a");
    WriteFileBytes(paths[2], "a");
    try {
        testing::ConvertAll(paths, settings_, gbk_, recorder_);
        FAIL() << "the missing file was not reported";
    } catch (const EFOpenError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "Cannot open file \"" + paths[1] + "\". No such file or directory");
    }
    EXPECT_EQ(done_, (std::vector<std::size_t>{0}));
    EXPECT_EQ(ReadFileBytes(paths[0]), "ab");
    EXPECT_EQ(ReadFileBytes(paths[2]), "a");
    EXPECT_FALSE(Exists(paths[2] + ".bak"));
}

TEST_F(Batch, SamePathTwiceIsConvertedTwiceAndTheFirstBackupStays) {
    const std::string path = dir_.File("1.txt");
    WriteFileBytes(path, "a");
    testing::ConvertAll(std::vector<std::string>{path, path}, settings_, gbk_, recorder_);
    EXPECT_EQ(ReadFileBytes(path), "abb");
    EXPECT_EQ(ReadFileBytes(path + ".bak"), "a");
}

TEST_F(Batch, PreviewTouchesNothing) {
    const std::string path = dir_.File("1.txt");
    WriteFileBytes(path, "aaa");
    PreviewListed(std::vector<std::string>{path}, WalkOptions{}, settings_, gbk_, recorder_);
    EXPECT_EQ(replacements_, (std::vector<std::size_t>{3}));
    EXPECT_EQ(ReadFileBytes(path), "aaa");
    EXPECT_FALSE(Exists(path + ".bak"));
}

// Memory running out halfway through a file is a failed write of that file, named as any
// other: the file stays as it was, with no backup and no temporary file, and the run ends.
TEST_F(Batch, OutOfMemoryNamesTheFileAndLeavesItAsItWas) {
    const std::vector<std::string> paths{dir_.File("1.txt"), dir_.File("2.txt"),
                                         dir_.File("3.txt")};
    for (const std::string& path : paths) {
        WriteFileBytes(path, "aaaa");
    }
    // Memory runs out after the first piece of the second file.
    struct RunsOutInTheSecond : Recorder {
        void FileProgress(std::size_t index, std::uint64_t, std::uint64_t) override {
            if (index == 1) {
                throw std::bad_alloc();
            }
        }
    } observer;
    FixedSteps steps(settings_, gbk_);
    steps.piece_size = 1;
    try {
        ConvertListed(paths, WalkOptions{}, steps, observer);
        FAIL() << "running out of memory was not reported";
    } catch (const EWriteError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "Cannot write file \"" + paths[1] + "\". Cannot allocate memory");
    }
    EXPECT_EQ(observer.done, (std::vector<std::size_t>{0}));
    EXPECT_EQ(observer.started, (std::vector<std::size_t>{0, 1}));
    EXPECT_EQ(ReadFileBytes(paths[1]), "aaaa");
    EXPECT_FALSE(Exists(paths[1] + ".bak"));
    const auto entries = std::distance(std::filesystem::directory_iterator(dir_.path()),
                                       std::filesystem::directory_iterator());
    EXPECT_EQ(entries, 4) << "1.txt, its backup, 2.txt and 3.txt; nothing else";
}

}  // namespace
}  // namespace quorvex
