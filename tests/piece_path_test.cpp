// How content travels through a conversion kept in its own encoding: each piece is read
// into a buffer placed as its bytes stand in the file, replaced there while replacements
// keep their length, and written from there, never copied. Seen from the system calls: the
// addresses the file is read into and written from.

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "files/system_calls.h"
#include "pump/file_conversion.h"
#include "search/matcher.h"
#include "test_files.h"

namespace quorvex {
namespace {

using testing::ReadFileBytes;
using testing::TempDir;
using testing::WriteFileBytes;

struct Transfer {
    const char* buffer;
    std::size_t size;
    off_t offset;
};

struct Transfers {
    std::mutex mutex;
    std::vector<Transfer> reads;
    std::vector<Transfer> writes;
};

Transfers* g_transfers = nullptr;

ssize_t RecordedPread(int fd, void* buffer, std::size_t size, off_t offset) {
    {
        std::lock_guard lock(g_transfers->mutex);
        g_transfers->reads.push_back({static_cast<const char*>(buffer), size, offset});
    }
    return RealSystemCalls().pread(fd, buffer, size, offset);
}

// The written bytes are compared with the transfers as they happen: a buffer is reused
// for a later piece once it is written.
ssize_t RecordedPwrite(int fd, const void* buffer, std::size_t size, off_t offset) {
    {
        std::lock_guard lock(g_transfers->mutex);
        g_transfers->writes.push_back({static_cast<const char*>(buffer), size, offset});
    }
    return RealSystemCalls().pwrite(fd, buffer, size, offset);
}

// Whether `write` took its bytes from the memory a read put them in: the same address for
// the same place in the file. Its first few bytes may be those carried from the piece
// before, put in front of the piece.
// `shift`: how far the content stands further into the file read than into the file written.
bool WrittenWhereRead(const Transfer& write, const std::vector<Transfer>& reads, off_t shift = 0) {
    for (Transfer read : reads) {
        read.offset -= shift;
        const bool same_place = write.buffer - read.buffer == write.offset - read.offset;
        const bool overlap = write.offset < read.offset + static_cast<off_t>(read.size) &&
                             read.offset < write.offset + static_cast<off_t>(write.size);
        if (same_place && overlap && read.offset - write.offset < 16 &&
            write.offset + write.size <= read.offset + read.size) {
            return true;
        }
    }
    return false;
}

bool PlacedAsInTheFile(const Transfer& transfer) {
    return reinterpret_cast<std::uintptr_t>(transfer.buffer) % ByteBuffer::kPage ==
           static_cast<std::uintptr_t>(transfer.offset) % ByteBuffer::kPage;
}

class PiecePath : public ::testing::Test {
  protected:
    void SetUp() override {
        g_transfers = &transfers_;
        SystemCalls calls = RealSystemCalls();
        calls.pread = &RecordedPread;
        calls.pwrite = &RecordedPwrite;
        seam_.emplace(calls);
    }
    void TearDown() override {
        seam_.reset();
        g_transfers = nullptr;
    }

    // Converts `content` in pieces of 64 KiB, kept in its own encoding.
    void Convert(const std::string& content, const std::u16string& find,
                 const std::u16string& replacement) {
        WriteFileBytes(path_, content);
        ConversionSettings settings{{{find, replacement}}, ExportFormat::Keep};
        FixedSteps steps(settings, gbk_);
        steps.piece_size = kPiece;
        ConvertFile(path_, steps);
    }

    // The content's transfers, not the few bytes of a mark.
    std::vector<Transfer> Large(const std::vector<Transfer>& transfers) const {
        std::vector<Transfer> large;
        for (const Transfer& transfer : transfers) {
            if (transfer.size >= ByteBuffer::kPage) {
                large.push_back(transfer);
            }
        }
        return large;
    }

    static constexpr std::size_t kPiece = 64 * 1024;
    Transfers transfers_;
    std::optional<ScopedSystemCalls> seam_;
    TempDir dir_;
    const std::string path_ = dir_.File("f.txt");
    const CodePage gbk_ = CodePage::Open("936");
};

// Five pieces and a bit of UTF-8 text; the occurrences of "ab" fall inside pieces and
// across their ends.
std::string Content() {
    std::string content;
    while (content.size() < 5 * 64 * 1024 + 100) {
        content += "xyzab-";
        content += std::string(997, 'q');
        content += "\xE4\xB8\xAD";
    }
    return content;
}

std::string Replaced(std::string content, const std::string& find, const std::string& with) {
    for (std::size_t at = content.find(find); at != std::string::npos;
         at = content.find(find, at + with.size())) {
        content.replace(at, find.size(), with);
    }
    return content;
}

// The same text in UTF-16LE or UTF-16BE, ASCII and 中 only.
std::string Utf16(const std::string& utf8, bool big_endian = false) {
    std::string units;
    for (std::size_t at = 0; at < utf8.size(); ++at) {
        std::string unit = {utf8[at], '\0'};
        if (utf8.compare(at, 3, "\xE4\xB8\xAD") == 0) {
            unit = "\x2D\x4E";
            at += 2;
        }
        units += big_endian ? std::string{unit[1], unit[0]} : unit;
    }
    return units;
}

// Read after a mark, the content lands as far into a page as the mark is long. A UTF-8 mark
// is not written again, so there the content is written three bytes further to the front
// than it was read.
TEST_F(PiecePath, APieceWithNothingToReplaceIsWrittenFromWhereItWasRead) {
    struct Case {
        const char* name;
        std::string file;
        std::string written;
        off_t shift;
    };
    const std::string text = Content();
    for (const Case& c :
         {Case{"unmarked", text, text, 0},
          Case{"UTF-16LE", "\xFF\xFE" + Utf16(text), "\xFF\xFE" + Utf16(text), 0},
          Case{"UTF-16BE", "\xFE\xFF" + Utf16(text, true), "\xFE\xFF" + Utf16(text, true), 0},
          Case{"UTF-8 mark", "\xEF\xBB\xBF" + text, text, 3}}) {
        transfers_.reads.clear();
        transfers_.writes.clear();
        // A replacement of another length, so that only finding nothing keeps a piece as read.
        Convert(c.file, u"nowhere", u"x");
        EXPECT_EQ(ReadFileBytes(path_), c.written) << c.name;
        const std::vector<Transfer> writes = Large(transfers_.writes);
        ASSERT_GE(writes.size(), 5u);
        for (const Transfer& write : writes) {
            EXPECT_TRUE(WrittenWhereRead(write, transfers_.reads, c.shift))
                << c.name << ": the write at " << write.offset << " (" << write.size
                << " bytes) was copied";
            EXPECT_TRUE(c.shift != 0 || PlacedAsInTheFile(write)) << c.name << ", " << write.offset;
        }
        for (const Transfer& read : Large(transfers_.reads)) {
            EXPECT_TRUE(PlacedAsInTheFile(read)) << c.name << ", at " << read.offset;
        }
    }
}

TEST_F(PiecePath, ReplacementsOfTheSameLengthAreMadeWhereThePieceWasRead) {
    const std::string content = Content();
    Convert(content, u"ab", u"AB");
    EXPECT_EQ(ReadFileBytes(path_), Replaced(content, "ab", "AB"));
    const std::vector<Transfer> writes = Large(transfers_.writes);
    ASSERT_GE(writes.size(), 5u);
    for (const Transfer& write : writes) {
        EXPECT_TRUE(WrittenWhereRead(write, transfers_.reads))
            << "the write at " << write.offset << " was copied";
    }
}

TEST_F(PiecePath, AReplacementOfAnotherLengthMovesItsPieceToTheOutputBuffer) {
    const std::string content = Content();
    Convert(content, u"ab", u"ABC");
    EXPECT_EQ(ReadFileBytes(path_), Replaced(content, "ab", "ABC"));
    for (const Transfer& write : Large(transfers_.writes)) {
        EXPECT_FALSE(WrittenWhereRead(write, transfers_.reads)) << "at " << write.offset;
    }
}

// In memory: an occurrence cut by the end of a piece is finished in front of the next one,
// in the room kept there; without room, the result goes to the output's buffer.
TEST(ReplacedOutputInPlace, CarriedBytesGoInTheRoomInFrontOfTheNextPiece) {
    for (const std::size_t room : {1, 0}) {
        StreamReplacer replacer("abc", "XYZ", MatchRule{});
        ByteBuffer output;
        ReplacedOutput out(output);
        std::string result;
        ByteBuffer piece;
        const std::string pieces[] = {std::string(40, '-') + "ab", "c" + std::string(40, '=')};
        for (const std::string& bytes : pieces) {
            piece.Place(0, room);
            piece.append(bytes);
            const char* const read_at = piece.data();
            out.WorkIn(piece);
            replacer.Feed(piece.view(), out);
            if (&bytes == &pieces[1]) {
                replacer.Finish(out);
            }
            ByteBuffer& worked = out.TakeWorked();
            if (&bytes == &pieces[1]) {
                EXPECT_EQ(&worked == &piece, room > 0) << "room " << room;
                if (room > 0) {
                    EXPECT_EQ(worked.data(), read_at - 2);  // "ab" carried in front
                }
            }
            result += worked.view();
            worked.clear();
        }
        EXPECT_EQ(result, std::string(40, '-') + "XYZ" + std::string(40, '='));
    }
}

}  // namespace
}  // namespace quorvex
