#include "files/source_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/stream_errors.h"
#include "test_files.h"
#include "text/utf8_validation.h"
#include "whole_content.h"

namespace quorvex {
namespace {

using std::string_literals::operator""s;
using testing::Hex;
using testing::ReadAll;
using testing::TempDir;
using testing::WriteFileBytes;

// Opened on first use and then kept, so each call returns the same object. The unmarked suite
// compares addresses with it, which a page opened afresh per call would fail.
const CodePage& Gbk() {
    static const CodePage gbk = CodePage::Open("936");
    return gbk;
}

TEST(SwapBytes, ExchangesTheTwoBytes) {
    std::uint16_t word = 0xFEFF;
    SwapBytes(word);
    EXPECT_EQ(word, 0xFFFE);
    // Four different digits show that whole bytes trade places while the digits inside each keep
    // their order.
    word = 0x1234;
    SwapBytes(word);
    EXPECT_EQ(word, 0x3412);
}

struct MarkCase {
    const char* name;
    // A literal holding a zero byte needs the s suffix: "\xFF\xFE\x41\x00"s has four bytes, but
    // without it the string would end after 41.
    std::string file;
    EncodingKind kind;
    std::string content;
};

// GoogleTest finds this by the argument's type and prints the case's name instead of its raw
// bytes.
void PrintTo(const MarkCase& c, std::ostream* out) {
    *out << c.name;
}

class ByteOrderMarks : public ::testing::TestWithParam<MarkCase> {};

TEST_P(ByteOrderMarks, AreRecognised) {
    const MarkCase& c = GetParam();
    TempDir dir;
    WriteFileBytes(dir.File("f.txt"), c.file);
    SourceFile source = ReadSourceFile(dir.File("f.txt"), Gbk());
    EXPECT_EQ(source.encoding.kind, c.kind);
    EXPECT_EQ(Hex(ReadAll(source)), Hex(c.content));
}

INSTANTIATE_TEST_SUITE_P(
    Files, ByteOrderMarks,
    ::testing::Values(MarkCase{"Utf8Mark",
                               "\xEF\xBB\xBF"
                               "abc",
                               ekUtf8, "abc"},
                      MarkCase{"Utf8MarkAlone", "\xEF\xBB\xBF", ekUtf8, ""},
                      // A GBK file may begin with EF BB: only the whole mark counts.
                      MarkCase{"EfBbWithoutBfIsAnsi",
                               "\xEF\xBB"
                               "AB",
                               ekAnsi,
                               "\xEF\xBB"
                               "AB"},
                      MarkCase{"EfBbAloneIsAnsi", "\xEF\xBB", ekAnsi, "\xEF\xBB"},
                      MarkCase{"Utf16LeMark", "\xFF\xFE\x41\x00"s, ekUtf16LE, "\x41\x00"s},
                      MarkCase{"Utf16LeMarkAlone", "\xFF\xFE", ekUtf16LE, ""},
                      MarkCase{"Utf16BeMark", "\xFE\xFF\x00\x41"s, ekUtf16BE, "\x00\x41"s},
                      MarkCase{"Utf16BeMarkAlone", "\xFE\xFF", ekUtf16BE, ""},
                      // FE FF FE: the first two bytes decide.
                      MarkCase{"Utf16BeMarkBeforeFe", "\xFE\xFF\xFE", ekUtf16BE, "\xFE"},
                      MarkCase{"FeAloneIsAnsi", "\xFE", ekAnsi, "\xFE"},
                      MarkCase{"EmptyFile", "", ekAnsi, ""},
                      MarkCase{"OneByte", "\xFF", ekAnsi, "\xFF"},
                      MarkCase{"ZeroBytesKept", "a\0b\0"s, ekAnsi, "a\0b\0"s}),
    [](const ::testing::TestParamInfo<MarkCase>& info) { return std::string(info.param.name); });

struct UnmarkedCase {
    const char* name;
    std::string file;
    EncodingKind kind;  // the content is always every byte of the file
};

void PrintTo(const UnmarkedCase& c, std::ostream* out) {
    *out << c.name;
}

class UnmarkedFiles : public ::testing::TestWithParam<UnmarkedCase> {};

// Only well-formed UTF-8 with a non-ASCII byte is UTF-8; with AssumeAnsi nothing is.
TEST_P(UnmarkedFiles, AreUtf8OnlyWhenWellFormedAndNotAscii) {
    const UnmarkedCase& c = GetParam();
    TempDir dir;
    const std::string path = dir.File("f.txt");
    WriteFileBytes(path, c.file);
    {
        SourceFile source = ReadSourceFile(path, Gbk());
        EXPECT_EQ(source.encoding.kind, c.kind);
        // ANSI text carries the code page it was read in, for the stages after the reading.
        EXPECT_EQ(source.encoding.page, c.kind == ekAnsi ? &Gbk() : nullptr);
        EXPECT_FALSE(source.has_mark);
        EXPECT_EQ(Hex(ReadAll(source)), Hex(c.file));
    }
    EXPECT_EQ(ReadSourceFile(path, Gbk(), UnmarkedText::AssumeAnsi).encoding.kind, ekAnsi);
}

INSTANTIATE_TEST_SUITE_P(
    Files, UnmarkedFiles,
    ::testing::Values(UnmarkedCase{"Utf8Chinese", "\xE4\xB8\xAD\xE6\x96\x87 hello", ekUtf8},
                      UnmarkedCase{"Utf8WithZeroBytes", "a\0\xE4\xB8\xAD"s, ekUtf8},
                      UnmarkedCase{"GbkText", "\xD6\xD0\xCE\xC4 hello", ekAnsi},
                      UnmarkedCase{"Ascii", "hello", ekAnsi},
                      UnmarkedCase{"CutOffAtTheEnd", "\xE4\xB8\xAD\xE6\x96", ekAnsi},
                      UnmarkedCase{"Overlong", "\xE4\xB8\xAD\xC0\xAF", ekAnsi},
                      UnmarkedCase{"Surrogate", "\xE4\xB8\xAD\xED\xA0\x80", ekAnsi},
                      UnmarkedCase{"AboveLastCodePoint", "\xE4\xB8\xAD\xF4\x90\x80\x80", ekAnsi},
                      UnmarkedCase{"StrayContinuation", "\xE4\xB8\xAD\x80", ekAnsi},
                      // The GBK character for "lu" (C2 B6) is also UTF-8 for the pilcrow; the
                      // hanzi is the likelier reading.
                      UnmarkedCase{"GbkThatIsAlsoUtf8", "\xC2\xB6", ekAnsi}),
    [](const ::testing::TestParamInfo<UnmarkedCase>& info) {
        return std::string(info.param.name);
    });

TEST(ReadSourceFile, TellsAMarkedFileFromAnUnmarkedOne) {
    TempDir dir;
    const std::string path = dir.File("f.txt");
    WriteFileBytes(path, "\xEF\xBB\xBF\xE4\xB8\xAD");
    EXPECT_TRUE(ReadSourceFile(path, Gbk()).has_mark);
    WriteFileBytes(path,
                   "\xFF\xFE"
                   "a\0"s);
    EXPECT_TRUE(ReadSourceFile(path, Gbk()).has_mark);
    WriteFileBytes(path, "\xFE\xFF\0a"s);
    EXPECT_TRUE(ReadSourceFile(path, Gbk()).has_mark);
}

TEST(ReadSourceFile, KeepsPermissionBits) {
    TempDir dir;
    const std::string path = dir.File("f.txt");
    WriteFileBytes(path, "x");
    ::chmod(path.c_str(), 0640);
    // st_mode also holds the file type; the mask leaves the permission, set-id and sticky bits.
    EXPECT_EQ(ReadSourceFile(path, Gbk()).Status().st_mode & 07777, 0640u);
}

TEST(ReadSourceFile, TakesPathBytesThatAreNotUtf8) {
    TempDir dir;
    // D6 opens a two-byte UTF-8 sequence that D0 cannot continue, so this name is not valid UTF-8.
    const std::string path = dir.File("\xD6\xD0\xCE\xC4.txt");
    WriteFileBytes(path, "\xD6\xD0");
    SourceFile source = ReadSourceFile(path, Gbk());
    EXPECT_EQ(ReadAll(source), "\xD6\xD0");
}

// Returns the message for comparison. Another exception type passes through and fails the test,
// and a successful read gives a text that matches no expected message.
std::string OpenFailure(const std::string& path) {
    try {
        ReadSourceFile(path, Gbk());
    } catch (const EFOpenError& error) {
        return error.what();
    }
    return "no EFOpenError";
}

TEST(ReadSourceFile, OpenFailuresNameTheFullPath) {
    TempDir dir;
    const std::string folder = dir.path().string();
    // No folder "sub" is made, so the message shows "sub/.." dropped from the path without it
    // having to exist.
    EXPECT_EQ(OpenFailure(folder + "/sub/../missing.txt"),
              "Cannot open file \"" + folder + "/missing.txt\". No such file or directory");
    EXPECT_EQ(OpenFailure(folder), "Cannot open file \"" + folder + "\". Is a directory");
    // A FIFO would block a plain open; it is refused like any other non-file.
    const std::string fifo = folder + "/pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(OpenFailure(fifo), "Cannot open file \"" + fifo + "\". Not a regular file");
}

// A reader that leaves the lock opens a file someone holds locked at once; one that takes it
// waits, and here gives up at the first ask.
// How much of `content` a check of UTF-8 takes to break: up to the first byte that cannot
// be UTF-8, or all of it when it ends on a character cut off; one past it when it never does.
std::size_t BreaksAfter(std::string_view content) {
    Utf8Validator check;
    for (std::size_t i = 0; i < content.size(); ++i) {
        if (!check.Feed(content.substr(i, 1))) {
            return i + 1;
        }
    }
    return check.Finish() ? content.size() + 1 : content.size();
}

// A file taken as UTF-8 on trust is checked as its pieces are handed out, by the thread
// reading ahead where there is one (started before the verdict, or after it): the check
// breaks with the piece that holds the first byte that cannot be UTF-8, never earlier, and
// a character cut off by the end breaks it at the end only.
TEST(SourceFile, ContentOnTrustBreaksWithThePieceThatIsNoUtf8) {
    constexpr std::size_t kPiece = 64 << 10;
    std::string text;
    while (text.size() < 3 * (std::size_t{1} << 20)) {
        text +=
            "\xE4\xB8\xAD\xE6\x96\x87\xE7\x9A\x84\xE6\x96\x87\xE5\xAD\x97\xEF\xBC\x8C"
            "\xE4\xB8\x80\xE8\xA1\x8C\xE5\x8F\x88\xE4\xB8\x80\xE8\xA1\x8C\xE3\x80\x82\n";
    }
    const std::size_t size = text.size();
    struct Case {
        std::size_t at;  // where the bytes are put: GBK, or a character cut off
        std::string bytes;
    };
    const Case cases[] = {
        {size, ""},
        {(1 << 20) + 3 * kPiece + 9, "\xD6\xD0"},
        {2 * kPiece * 20 - 1, "\xD6\xD0"},
        {size - 3, "\xD6\xD0"},
        {size, "\xE4\xB8"},
    };
    TempDir dir;
    for (const Case& c : cases) {
        std::string content = text.substr(0, c.at) + c.bytes + text.substr(c.at);
        WriteFileBytes(dir.File("f.txt"), content);
        for (const UnmarkedText unmarked : {UnmarkedText::Detect, UnmarkedText::AssumeUtf8}) {
            SourceFile source =
                ReadSourceFile(dir.File("f.txt"), Gbk(), unmarked, kPiece, Recognition::FirstPiece);
            ASSERT_EQ(source.encoding.kind, ekUtf8);
            const std::size_t breaks_after = BreaksAfter(content);
            std::string read;
            for (ByteBuffer piece; source.Next(piece, kPiece);) {
                read += piece.view();
                ASSERT_EQ(source.TrustBroken(), read.size() >= breaks_after)
                    << c.at << " " << read.size();
            }
            EXPECT_TRUE(read == content);
        }
    }
}

TEST(SourceFile, OpensALockedFileAtOnceOnlyWhenItLeavesTheLock) {
    TempDir dir;
    const std::string path = dir.File("locked.txt");
    WriteFileBytes(path, "text");
    const int holder = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
    const KeepWaiting give_up = [] { return false; };
    struct stat status {};
    EXPECT_THROW(OpenLockedFile(FileLocation::Resolve(path), status, give_up, FileLock::Take),
                 EConversionStopped);
    const UniqueFd left =
        OpenLockedFile(FileLocation::Resolve(path), status, give_up, FileLock::Leave);
    EXPECT_GE(left.get(), 0);
    EXPECT_EQ(status.st_size, 4);
    ::close(holder);
}

}  // namespace
}  // namespace quorvex
