// A search: the lines that hold the texts, told once each with where the texts stand in the
// line's shown text, the same at every piece and chunk size.
#include "diff/line_search.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "base/stream_errors.h"
#include "files/system_calls.h"
#include "test_files.h"
#include "text/code_page.h"

namespace quorvex {
namespace {

using std::string_literals::operator""s;
using testing::TempDir;
using testing::WriteFileBytes;

using testing::Gbk;

// Each line found as "NUMBER:TEXT", the occurrences in brackets, one line each.
std::string Search(const std::string& path, const SearchPairs& pairs, std::size_t piece,
                   std::size_t chunk) {
    ConversionSettings settings;
    settings.texts = pairs;
    std::string told;
    SearchFile(
        FileLocation::Resolve(path), settings, Gbk(), SearchOptions{piece, chunk},
        [&](const FoundLine& line) {
            told += std::to_string(line.number) + ":";
            std::size_t from = 0;
            for (const TextRange& range : line.occurrences) {
                told += std::string(line.text.substr(from, range.begin - from)) + "[" +
                        std::string(line.text.substr(range.begin, range.end - range.begin)) + "]";
                from = range.end;
            }
            told += std::string(line.text.substr(from)) + "\n";
        },
        Unobserved(), 0);
    return told;
}

std::string Utf16(std::u16string_view text, bool big_endian) {
    std::string bytes = big_endian ? "\xFE\xFF" : "\xFF\xFE";
    for (const char16_t unit : text) {
        const char high = static_cast<char>(unit >> 8);
        const char low = static_cast<char>(unit & 0xFF);
        bytes += big_endian ? std::string{high, low} : std::string{low, high};
    }
    return bytes;
}

struct SearchCase {
    const char* name;
    std::string bytes;
    SearchPairs pairs;
    std::string told;
};

TEST(LineSearch, TellsEachLineHoldingATextOnceWhereverTheContentIsCut) {
    const SearchPairs zhongwen{{u"中文", u"unused"}};
    const std::vector<SearchCase> cases{
        {"UTF-8, a line with two, a carriage return and a last line without a break",
         "一\n中文二\r\nab中文c中文\nlast中文", zhongwen,
         "2:[中文]二\n3:ab[中文]c[中文]\n4:last[中文]\n"},
        {"GBK: 中's bytes D6 D0 across 分些 are no occurrence",
         "\xB7\xD6\xD0\xA9\n\xB7\xD6\xD0\xA9\xD6\xD0\n"s,
         {{u"中", u""}},
         "2:分些[中]\n"},
        {"UTF-16LE: the bytes 0A 00 across two units end no line",
         Utf16(u"\u0A38\u4E00中文\n二\r\n中文", false), zhongwen, "1:ਸ一[中文]\n3:[中文]\n"},
        {"UTF-16BE", Utf16(u"x\n中文\u0A00y\n", true), zhongwen, "2:[中文]\u0A00y\n"},
        {"several texts, the longest at a place winning",
         "abc ab\nzz\n",
         {{u"ab", u""}, {u"abc", u""}},
         "1:[abc] [ab]\n"},
        {"a text holding a line break touches both lines",
         "xa\nby\nz\n",
         {{u"a\nb", u""}},
         "1:x[a]\n2:[b]y\n"},
        {"bytes that are no text shown escaped", "\xD6\xD0\xCE\xC4\xD6\n"s, zhongwen,
         "1:[中文]\\xD6\n"},
        {"nothing found", "abc\n", zhongwen, ""},
        {"an empty file", "", zhongwen, ""},
    };
    TempDir dir;
    const std::string path = dir.File("f.txt");
    for (const SearchCase& c : cases) {
        WriteFileBytes(path, c.bytes);
        for (std::size_t piece = 1; piece <= c.bytes.size() + 1; ++piece) {
            for (const std::size_t chunk : {std::size_t{1}, std::size_t{3}, kReplacedChunkSize}) {
                EXPECT_EQ(Search(path, c.pairs, piece, chunk), c.told)
                    << c.name << ", pieces of " << piece << ", chunks of " << chunk;
            }
        }
    }
}

// The system's calls, but a read of a file past its first piece fails.
struct FailingPastFirstPiece {
    static constexpr std::size_t kPiece = 64;
    static ssize_t Pread(int fd, void* buffer, std::size_t size, off_t offset) {
        if (offset >= static_cast<off_t>(kPiece)) {
            errno = EIO;
            return -1;
        }
        return RealSystemCalls().pread(fd, buffer, size, offset);
    }
};

// With `first_only` (-l) the reading ends with the piece that holds the first occurrence: a
// file whose later pieces cannot be read is found all the same, where reading on fails.
// Each file shows its encoding in its first piece: by its mark, or by bytes that are no
// UTF-8.
TEST(LineSearch, FirstOnlyReadsNoPieceAfterTheFirstOccurrence) {
    const std::string lines(4 * FailingPastFirstPiece::kPiece, '\n');
    const std::vector<std::pair<const char*, std::string>> cases{
        {"GBK", "\xD6\xD0\xCE\xC4\n"s + lines},
        {"UTF-8 with its mark", "\xEF\xBB\xBF中文\n" + lines},
        {"UTF-16LE", Utf16(u"中文\n" + std::u16string(lines.size(), u'\n'), false)},
    };
    TempDir dir;
    const std::string path = dir.File("f.txt");
    ConversionSettings settings;
    settings.texts = {{u"中文", u"unused"}};
    SystemCalls calls = RealSystemCalls();
    calls.pread = &FailingPastFirstPiece::Pread;
    for (const auto& [name, bytes] : cases) {
        WriteFileBytes(path, bytes);
        const ScopedSystemCalls failing(calls);
        for (const bool first_only : {true, false}) {
            SearchOptions options{FailingPastFirstPiece::kPiece, kReplacedChunkSize};
            options.first_only = first_only;
            std::size_t told = 0;
            const auto search = [&] {
                return SearchFile(
                    FileLocation::Resolve(path), settings, Gbk(), options,
                    [&](const FoundLine&) { ++told; }, Unobserved(), 0);
            };
            if (first_only) {
                EXPECT_EQ(search().replacements, 1u) << name;
                EXPECT_EQ(told, 0u) << name << ": -l tells no line";
            } else {
                EXPECT_THROW(search(), EReadError) << name << ": read on";
            }
        }
    }
}

}  // namespace
}  // namespace quorvex
