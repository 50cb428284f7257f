#include "run/batch.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <new>
#include <vector>

#include "base/stream_errors.h"
#include "test_files.h"

namespace quorvex {
namespace {

using testing::Exists;
using testing::ReadFileBytes;
using testing::TempDir;
using testing::WriteFileBytes;

class Batch : public ::testing::Test {
  protected:
    BatchCallbacks Recorder() {
        BatchCallbacks callbacks;
        callbacks.file_started = [this](std::size_t index) { started_.push_back(index); };
        callbacks.file_done = [this](std::size_t index, const FileReport& report) {
            done_.push_back(index);
            replacements_.push_back(report.replacements);
        };
        return callbacks;
    }

    TempDir dir_;
    const CodePage gbk_ = CodePage::Open("936");
    const ConversionSettings settings_{{u"a", u"ab"}, ExportFormat::Keep};
    std::vector<std::size_t> started_;
    std::vector<std::size_t> done_;
    std::vector<std::size_t> replacements_;
};

TEST_F(Batch, ConvertsInListOrder) {
    const std::vector<std::string> paths{dir_.File("1.txt"), dir_.File("2.txt")};
    WriteFileBytes(paths[0], "a");
    WriteFileBytes(paths[1], "aa");
    ConvertAll(paths, settings_, gbk_, Recorder());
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
        ConvertAll(paths, settings_, gbk_, Recorder());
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
    ConvertAll(std::vector<std::string>{path, path}, settings_, gbk_, Recorder());
    EXPECT_EQ(ReadFileBytes(path), "abb");
    EXPECT_EQ(ReadFileBytes(path + ".bak"), "a");
}

TEST_F(Batch, PreviewTouchesNothing) {
    const std::string path = dir_.File("1.txt");
    WriteFileBytes(path, "aaa");
    ConvertAll(std::vector<std::string>{path}, settings_, gbk_, Recorder(), BatchMode::Preview);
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
    ConversionSteps steps = StepsFor(settings_, gbk_);
    steps.piece_size = 1;
    const FileConverter run_out_in_the_second = [&](const std::string& path, const FileProgress&) {
        return ConvertFile(path, steps, [&](std::uint64_t, std::uint64_t) -> bool {
            if (path == paths[1]) {
                throw std::bad_alloc();
            }
            return true;
        });
    };
    try {
        ConvertAll(paths, run_out_in_the_second, Recorder());
        FAIL() << "running out of memory was not reported";
    } catch (const EWriteError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "Cannot write file \"" + paths[1] + "\". Cannot allocate memory");
    }
    EXPECT_EQ(done_, (std::vector<std::size_t>{0}));
    EXPECT_EQ(started_, (std::vector<std::size_t>{0, 1}));
    EXPECT_EQ(ReadFileBytes(paths[1]), "aaaa");
    EXPECT_FALSE(Exists(paths[1] + ".bak"));
    const auto entries = std::distance(std::filesystem::directory_iterator(dir_.path()),
                                       std::filesystem::directory_iterator());
    EXPECT_EQ(entries, 4) << "1.txt, its backup, 2.txt and 3.txt; nothing else";
}

}  // namespace
}  // namespace quorvex
