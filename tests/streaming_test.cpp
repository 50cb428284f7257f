// The engine converts files piece by piece; these tests hold it to the whole-content
// reference at piece sizes down to one byte, so that every boundary (a lead byte at the end
// of a piece, an occurrence cut in two, a zero byte opening a piece, half a surrogate pair,
// half a UTF-8 character) is met many times, and check that memory stays bounded.

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <random>
#include <string>

#include "base/stream_errors.h"
#include "pump/file_conversion.h"
#include "reference_conversion.h"
#include "test_files.h"
#include "text/export_content.h"

namespace quorvex {
namespace {

using testing::Hex;
using testing::ReadFileBytes;
using testing::TempDir;
using testing::WriteFileBytes;
using std::string_literals::operator""s;

// Content of each kind built from pieces that straddle boundaries well: double-byte
// characters and stray lead bytes, multi-byte UTF-8 and its fragments, UTF-16 units,
// surrogate pairs and halves, zero bytes and zero units; for GB18030, four-byte characters
// (U+0080, U+00A5, an emoji), their heads, one that decodes to nothing, and digits.
std::string RandomFile(std::mt19937& random, bool gb18030 = false) {
    static const std::vector<std::string> kGb18030Pieces = {"a",
                                                            "0",
                                                            "\xD6\xD0",
                                                            "\x81\x30\x81\x30",
                                                            "\x81\x30\x84\x36",
                                                            "\x94\x39\xFC\x36",
                                                            "\x94\x39",
                                                            "\x94\x39\xFC",
                                                            "\x84\x31\xA5\x30",
                                                            "\xD6",
                                                            "\x80",
                                                            "\0"s,
                                                            "\xB0\xB0"};
    static const std::vector<std::vector<std::string>> kPieces = {
        {"a", "b", "\xD6\xD0", "\xCE\xC4", "\xD6", "\x80", "\0"s, "\xB0\xB0"},
        {"a", "b", "\xE4\xB8\xAD", "\xE6\x96\x87", "\xF0\x9F\x98\x80", "\xE4", "\0"s},
        {"a\0"s, "b\0"s, "\x2D\x4E", "\x87\x65", "\x3D\xD8\x00\xDE"s, "\x3D\xD8", "\0\0"s, "a"},
        {"\0a"s, "\0b"s, "\x4E\x2D", "\x65\x87", "\xD8\x3D\xDE\x00"s, "\xD8\x3D", "\0\0"s, "a"},
    };
    static const std::string kMarks[] = {"", "", "\xEF\xBB\xBF", "\xFF\xFE", "\xFE\xFF"};
    static const std::size_t kPiecesOf[] = {0, 1, 1, 2, 3};
    const std::size_t kind = random() % std::size(kMarks);
    std::string file = kMarks[kind];
    const auto& pieces = kind == 0 && gb18030 ? kGb18030Pieces : kPieces[kPiecesOf[kind]];
    for (int piece = static_cast<int>(random() % 40); piece > 0; --piece) {
        file += pieces[random() % pieces.size()];
    }
    return file;
}

class Streaming : public ::testing::Test {
  protected:
    TempDir dir_;
    const std::string path_ = dir_.File("f.txt");
    const CodePage gbk_ = CodePage::Open("936");
    const CodePage gb18030_ = CodePage::Open("54936");
};

struct Split {
    std::size_t piece_size;  // content fed to the replacer at a time
    std::size_t chunk_size;  // replaced content handed to the export at most
    // In memory only: where the pieces' buffers start in their pages, whether they have room
    // in front, and whether each piece is replaced where it lies.
    std::size_t page_offset = 0;
    std::size_t room_before = 0;
    bool in_place = false;
};

// A random split: mostly tiny pieces, so that every boundary is met; now and then chunks
// small enough that one piece's result goes on in several.
Split RandomSplit(std::mt19937& random, int round) {
    Split split{1 + random() % (round % 4 == 0 ? 64 : 7), kReplacedChunkSize};
    if (round % 3 == 0) {
        split.chunk_size = 1 + random() % 5;
    }
    split.page_offset = random() % ByteBuffer::kPage;
    split.room_before = random() % 2 == 0 ? 0 : 1;
    split.in_place = round % 2 == 0;
    return split;
}

// One to four pairs with distinct search texts, often one inside another, so that the
// longest text has to win where several start.
ConversionSettings RandomSettings(std::mt19937& random) {
    std::vector<std::u16string> finds = {u"中", u"a", u"中a", u"ab",     u"文中", u"😀",
                                         u"b",  u"",  u"0",   u"\u0080", u"😀0"};
    static const std::u16string replacements[] = {u"文", u"", u"xyz", u"中文", u"a"};
    static const ExportFormat formats[] = {ExportFormat::Keep, ExportFormat::Ansi,
                                           ExportFormat::Utf8};
    std::shuffle(finds.begin(), finds.end(), random);
    ConversionSettings settings{{}, formats[random() % std::size(formats)]};
    for (std::size_t pairs = 1 + random() % 4; pairs > 0; --pairs) {
        settings.texts.push_back({finds[pairs], replacements[random() % std::size(replacements)]});
    }
    return settings;
}

std::size_t MarkLength(const std::string& file) {
    if (file.starts_with("\xFF\xFE") || file.starts_with("\xFE\xFF")) {
        return 2;
    }
    return file.starts_with("\xEF\xBB\xBF") ? 3 : 0;
}

struct InMemory {
    std::string output;
    std::size_t replacements = 0;
};

// The replacing and export stages of a conversion, run in memory on the content of `file`
// (read as `kind`) cut as `split` says: the file's new content.
InMemory ConvertInPieces(const std::string& file, EncodingKind kind,
                         const ConversionSettings& settings, const CodePage& ansi, Split split) {
    const Encoding encoding = Encoding::Of(kind, ansi);
    std::unique_ptr<ContentReplacer> replacer = ReplaceInContent(encoding, settings.texts);
    ContentExporter exporter(encoding, settings.format, ansi);
    InMemory result{std::string(exporter.Mark()), 0};
    ByteBuffer replaced;
    ReplacedOutput out(replaced, split.chunk_size, [&](ByteBuffer& chunk) {
        exporter.Convert(chunk.view(), false, result.output);
        chunk.clear();
    });
    const std::string_view content = std::string_view(file).substr(MarkLength(file));
    // As the conversion's pump does: the last piece is finished before its result is taken.
    ByteBuffer piece;
    for (std::size_t at = 0; at < content.size(); at += split.piece_size) {
        piece.Place(split.page_offset + at, split.room_before);
        piece.append(content.substr(at, split.piece_size));
        if (split.in_place) {
            out.WorkIn(piece);
        }
        replacer->Feed(piece.view(), out);
        const bool last = at + split.piece_size >= content.size();
        if (last) {
            replacer->Finish(out);
        }
        ByteBuffer& result_bytes = split.in_place ? out.TakeWorked() : replaced;
        exporter.Convert(result_bytes.view(), last, result.output);
        result_bytes.clear();
    }
    if (content.empty()) {
        replacer->Finish(out);
        exporter.Convert(replaced.view(), true, result.output);
    }
    result.replacements = replacer->Count();
    return result;
}

// The split property itself, in memory: any cut of the content, any chunking of the result;
// with GBK and with GB18030 as the ANSI code page.
TEST_F(Streaming, StagesAgreeWithTheWholeContentReferenceForAnySplit) {
    for (const CodePage* ansi : {&gbk_, &gb18030_}) {
        std::mt19937 random(8);
        // GB18030 shares all but its ANSI content with GBK's rounds: half as many suffice.
        const int rounds = ansi == &gbk_ ? 20000 : 10000;
        for (int round = 0; round < rounds; ++round) {
            const std::string file = RandomFile(random, ansi == &gb18030_);
            const ConversionSettings settings = RandomSettings(random);
            const testing::ReferenceResult expected =
                testing::ReferenceConvert(file, settings.texts, settings.format, *ansi);
            const Split split = RandomSplit(random, round);
            const InMemory result = ConvertInPieces(file, expected.kind, settings, *ansi, split);
            ASSERT_EQ(Hex(result.output), Hex(expected.output))
                << ansi->Label() << ": file " << Hex(file) << ", pieces of " << split.piece_size
                << ", chunks of " << split.chunk_size << ", format "
                << static_cast<int>(settings.format) << ", page offset " << split.page_offset
                << ", room " << split.room_before << ", in place " << split.in_place;
            ASSERT_EQ(result.replacements, expected.replacements) << Hex(file);
        }
    }
}

// The same through the files: the reading (marks, recognition of UTF-8, the restart of a
// file whose trust broke), the pump and the write protocol, at a few hundred splits.
TEST_F(Streaming, ConversionsAgreeWithTheWholeContentReferenceAtEveryPieceSize) {
    for (const CodePage* ansi : {&gbk_, &gb18030_}) {
        std::mt19937 random(8);
        for (int round = 0; round < 300; ++round) {
            const std::string file = RandomFile(random, ansi == &gb18030_);
            const ConversionSettings settings = RandomSettings(random);
            const testing::ReferenceResult expected =
                testing::ReferenceConvert(file, settings.texts, settings.format, *ansi);

            WriteFileBytes(path_, file);
            ::unlink((path_ + ".bak").c_str());
            const FileReport preview = PreviewFile(path_, settings, *ansi);
            FixedSteps steps(settings, *ansi);
            const Split split = RandomSplit(random, round);
            steps.piece_size = split.piece_size;
            steps.replaced_chunk_size = split.chunk_size;
            const FileReport report = ConvertFile(path_, steps);
            ASSERT_EQ(Hex(ReadFileBytes(path_)), Hex(expected.output))
                << ansi->Label() << ": file " << Hex(file) << ", pieces of " << steps.piece_size
                << ", chunks of " << steps.replaced_chunk_size << ", format "
                << static_cast<int>(settings.format);
            ASSERT_EQ(report.kind, expected.kind) << Hex(file);
            ASSERT_EQ(report.replacements, expected.replacements) << Hex(file);
            ASSERT_EQ(ReadFileBytes(path_ + ".bak"), file);
            // The preview counts what the conversion does, without writing anything.
            ASSERT_EQ(preview.kind, report.kind) << Hex(file);
            ASSERT_EQ(preview.replacements, report.replacements) << Hex(file);
            ASSERT_EQ(preview.losses, report.losses) << Hex(file);
        }
    }
}

// Told after every piece; stopping leaves the file and its folder as they were.
TEST_F(Streaming, ReportsProgressAndStopsLeavingTheFileAsItWas) {
    const std::string file(10 * 4096, 'a');
    WriteFileBytes(path_, file);
    ConversionSettings settings{{{u"a", u"b"}}, ExportFormat::Keep};
    FixedSteps steps(settings, gbk_);
    steps.piece_size = 4096;
    // Wants a stop once three pieces are done.
    struct StopAtThreePieces : RunObserver {
        std::uint64_t size;
        std::vector<std::uint64_t> reported;
        std::uint64_t last = 0;
        void FileProgress(std::size_t, std::uint64_t done, std::uint64_t total) override {
            EXPECT_EQ(total, size);
            reported.push_back(done);
            last = done;
        }
        bool StopWanted() override { return last >= 3 * 4096; }
    } observer;
    observer.size = file.size();
    EXPECT_THROW(ConvertFile(path_, steps, observer), EConversionStopped);
    const std::vector<std::uint64_t>& reported = observer.reported;
    EXPECT_EQ(reported, (std::vector<std::uint64_t>{4096, 2 * 4096, 3 * 4096}));
    EXPECT_EQ(ReadFileBytes(path_), file);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.path()), {}), 1)
        << "a backup or temporary file was left behind";
}

// Lets the process map only `headroom` bytes more than it has mapped now.
void CapAddressSpace(rlim_t headroom) {
    std::FILE* status = std::fopen("/proc/self/statm", "r");
    unsigned long pages = 0;
    if (status == nullptr || std::fscanf(status, "%lu", &pages) != 1) {
        std::exit(3);
    }
    std::fclose(status);
    const rlim_t in_use = static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE));
    const struct rlimit limit { in_use + headroom, in_use + headroom };
    if (::setrlimit(RLIMIT_AS, &limit) != 0) {
        std::exit(4);
    }
}

// A file many times larger than the memory the conversion may take converts in full: the
// child's address space is capped a little above what it uses before the conversion.
TEST_F(Streaming, ConvertsAFileLargerThanItsMemoryLimit) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer maps terabytes of shadow memory; no address-space cap fits";
#endif
    constexpr std::size_t kFileSize = 256u << 20;
    constexpr rlim_t kHeadroom = 64u << 20;
    std::size_t per_block = 0;
    {
        std::string block;
        while (block.size() < (1u << 20)) {
            block += "\xD6\xD0\xCE\xC4 text ";  // GBK 中文
            ++per_block;
        }
        block.resize(1u << 20);  // ends in 中文 and " t": whole characters only
        std::FILE* out = std::fopen(path_.c_str(), "wb");
        for (std::size_t written = 0; written < kFileSize; written += block.size()) {
            std::fwrite(block.data(), 1, block.size(), out);
        }
        std::fclose(out);
    }
    const ConversionSettings settings{{{u"中", u"之"}}, ExportFormat::Utf8};
    EXPECT_EXIT(
        {
            CapAddressSpace(kHeadroom);
            const FileReport report = ConvertFile(path_, settings, gbk_);
            std::exit(report.replacements == per_block * (kFileSize >> 20) ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    struct stat status {};
    ASSERT_EQ(::stat(path_.c_str(), &status), 0);
    EXPECT_GT(status.st_size, static_cast<off_t>(kFileSize));  // UTF-8 is longer than GBK
}

}  // namespace
}  // namespace quorvex
