#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "files/source_file.h"
#include "reading_corpus.h"
#include "test_files.h"
#include "text/code_page.h"
#include "text/encoding_recognition.h"

namespace quorvex {
namespace {

using testing::Gbk;

UnmarkedVerdict Recognise(std::string_view bytes, UnmarkedText unmarked = UnmarkedText::Detect) {
    UnmarkedRecognition recognition(unmarked, &Gbk());
    recognition.Feed(bytes);
    return recognition.Verdict();
}

struct ReadingCase {
    const char* what;
    std::string bytes;
    EncodingKind kind;
};

// Each text is valid UTF-8 and valid GBK; the reading a person would take is the expected one.
const ReadingCase kAmbiguousCases[] = {
    {"露 alone in a C comment (GBK C2 B6, UTF-8's ¶)", "int x;  // \xC2\xB6\n", ekAnsi},
    {"露 alone on a line", "\xC2\xB6\n", ekAnsi},
    {"露水 in a string (GBK C2 B6 CB AE)", "s = \"\xC2\xB6\xCB\xAE\";\n", ekAnsi},
    {"café", "caf\xC3\xA9\n", ekUtf8},
    {"naïve", "na\xC3\xAFve\n", ekUtf8},
    {"Москва", "\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0\n", ekUtf8},
    {"Athens in Greek", "\xCE\x91\xCE\xB8\xCE\xAE\xCE\xBD\xCE\xB1\n", ekUtf8},
    {"© 2024", "\xC2\xA9 2024\n", ekUtf8},
    {"½ cup", "\xC2\xBD cup\n", ekUtf8},
    {"25 °C",
     "25 \xC2\xB0"
     "C\n",
     ekUtf8},
    {"3 × 4", "3 \xC3\x97 4\n", ekUtf8},
    {"«Bonjour»",
     "\xC2\xAB"
     "Bonjour\xC2\xBB\n",
     ekUtf8},
    {"Straße",
     "Stra\xC3\x9F"
     "e\n",
     ekUtf8},
    // Every Cyrillic word is valid GBK too; the UTF-8 reading soon leads by far and the
    // rest (露 at the end included) is not scored.
    {"a Russian sentence, then 露",
     "\xD0\xB2\xD1\x81\xD0\xB5 \xD1\x85\xD0\xBE\xD1\x80\xD0\xBE\xD1\x88\xD0\xBE "
     "\xD0\xB4\xD0\xBE\xD0\xBC\xD0\xB0 \xD0\xB8 \xD0\xBD\xD0\xB0 \xD1\x80\xD0\xB0\xD0\xB1"
     "\xD0\xBE\xD1\x82\xD0\xB5 \xD0\xBC\xD1\x8B \xD0\xB2\xD0\xBC\xD0\xB5\xD1\x81\xD1\x82"
     "\xD0\xB5 // \xC2\xB6\n",
     ekUtf8},
};

TEST(ReadingScores, AmbiguousTextGoesToTheLikelierReading) {
    for (const ReadingCase& test : kAmbiguousCases) {
        SCOPED_TRACE(test.what);
        EXPECT_EQ(Recognise(test.bytes).kind, test.kind);
        // The forced readings decide without scores.
        EXPECT_EQ(Recognise(test.bytes, UnmarkedText::AssumeUtf8).kind, ekUtf8);
        EXPECT_EQ(Recognise(test.bytes, UnmarkedText::AssumeAnsi).kind, ekAnsi);
    }
}

// What the scoring adds or takes away, mark by mark.
TEST(ReadingScores, PlausibilityRules) {
    const ReadingScores scores(Gbk());
    struct Pair {
        const char* what;
        std::string likelier;  // the same bytes in the UTF-8 reading, in a likelier place
        std::string rarer;
        char before_likelier, before_rarer;
    };
    const Pair pairs[] = {
        // U+0301 after a letter, then after a space.
        {"combining mark after a letter, not at a word's start", "\xCC\x81", "\xCC\x81", 'e', ' '},
        // ° after a digit, then after a letter of another script's word start.
        {"degree sign after a number", "\xC2\xB0", "\xC2\xB0", '5', '('},
        // é inside a Latin word, then standing alone.
        {"accented letter inside a word", "\xC3\xA9", "\xC3\xA9", 'f', '('},
    };
    for (const Pair& pair : pairs) {
        SCOPED_TRACE(pair.what);
        const double likelier =
            scores.ScoreRun(pair.likelier, pair.before_likelier, ' ', false).utf8;
        const double rarer = scores.ScoreRun(pair.rarer, pair.before_rarer, '(', false).utf8;
        EXPECT_LT(likelier, rarer);
    }
    // A Cyrillic word costs less than the same letters with a Latin letter glued to them.
    const std::string word = "\xD0\xB4\xD0\xBE\xD0\xBC";  // дом
    EXPECT_LT(scores.ScoreRun(word, ' ', ' ', false).utf8,
              scores.ScoreRun(word, 'x', ' ', false).utf8);
    // A double-byte character cut off by the end of the content cannot be GBK.
    EXPECT_FALSE(scores.ScoreRun("\xC2\xB6\xC2", '\n', '\n', true).ansi_valid);
    // A lead byte ending a run takes an ASCII trail byte: C2 B6 C2 'A' is 露 and another hanzi.
    EXPECT_TRUE(scores.ScoreRun("\xC2\xB6\xC2", ' ', 'A', false).ansi_valid);
}

// The verdict does not depend on how the content is cut into pieces.
TEST(ReadingScores, PiecesOfAnySizeGiveTheSameVerdict) {
    for (const ReadingCase& test : kAmbiguousCases) {
        SCOPED_TRACE(test.what);
        const UnmarkedVerdict whole = Recognise(test.bytes);
        for (std::size_t size = 1; size < test.bytes.size(); ++size) {
            UnmarkedRecognition recognition(UnmarkedText::Detect, &Gbk());
            for (std::size_t at = 0; at < test.bytes.size(); at += size) {
                recognition.Feed(std::string_view(test.bytes).substr(at, size));
            }
            EXPECT_EQ(recognition.Verdict().kind, whole.kind) << "pieces of " << size;
            EXPECT_EQ(recognition.Verdict().close_call, whole.close_call) << "pieces of " << size;
        }
    }
}

// A conversion decides on its first piece: there an ambiguous GBK text is ANSI text though
// the rest of the file is never looked at before.
TEST(ReadingScores, AConversionDecidesOnTheFirstPiece) {
    testing::TempDir dir;
    const std::string path = dir.File("comment.c");
    std::string content = "// \xC2\xB6\xCB\xAE\n";
    content += std::string(100, 'x');
    testing::WriteFileBytes(path, content);
    for (const auto& [unmarked, kind] :
         {std::pair{UnmarkedText::Detect, ekAnsi}, std::pair{UnmarkedText::AssumeUtf8, ekUtf8}}) {
        SourceFile source = ReadSourceFile(path, Gbk(), unmarked, 16, Recognition::FirstPiece);
        EXPECT_EQ(source.encoding.kind, kind);
        std::string read;
        for (ByteBuffer piece; source.Next(piece, 16);) {
            read += piece.view();
        }
        EXPECT_EQ(read, content);
        EXPECT_FALSE(source.TrustBroken());
    }
}

struct Share {
    std::size_t right = 0;
    std::size_t total = 0;
    double Percent() const { return total == 0 ? 0 : 100.0 * right / total; }
};

Share Measure(const std::vector<testing::CorpusSample>& samples, EncodingKind expected,
              bool show_misses) {
    Share share;
    for (const testing::CorpusSample& sample : samples) {
        ++share.total;
        if (RecogniseContent(sample.bytes, UnmarkedText::Detect, Gbk()).kind == expected) {
            ++share.right;
        } else if (show_misses) {
            std::printf("  missed (%s): %s", expected == ekAnsi ? "gbk" : "utf8",
                        sample.shown.c_str());
        }
    }
    return share;
}

class ReadingCorpus : public ::testing::TestWithParam<testing::CorpusPart> {};

// The goals hold on the hold-out part, on which the costs were never tuned; the tuning part
// is held to them too, and both print their figures. QUORVEX_SHOW_MISSES=1 lists the
// tuning part's misses (never the hold-out's, so that nobody tunes on it).
TEST_P(ReadingCorpus, SharesReadRightMeetTheirGoals) {
    std::string missing;
    const testing::ReadingCorpus corpus = testing::MakeReadingCorpus(GetParam(), missing);
    ASSERT_TRUE(missing.empty()) << missing << " is missing: bash scripts/setup.sh installs it";
    const bool tuning = GetParam() == testing::CorpusPart::Tuning;
    const char* show = std::getenv("QUORVEX_SHOW_MISSES");
    const bool show_misses = tuning && show != nullptr && std::string_view(show) == "1";
    struct Goal {
        const char* what;
        Share share;
        double percent;
    };
    const Goal goals[] = {
        {"short GBK, valid UTF-8 too, read as ANSI",
         Measure(corpus.gbk_ambiguous, ekAnsi, show_misses), 98.0},
        {"short Chinese UTF-8 read as UTF-8", Measure(corpus.chinese_utf8, ekUtf8, show_misses),
         99.5},
        {"European and Cyrillic words in UTF-8 read as UTF-8",
         Measure(corpus.european_utf8, ekUtf8, show_misses), 100.0},
        {"common symbols in UTF-8 read as UTF-8", Measure(corpus.symbols_utf8, ekUtf8, show_misses),
         100.0},
    };
    for (const Goal& goal : goals) {
        std::printf("%s: %s: %zu of %zu, %.2f %% (goal %.1f %%)\n", tuning ? "tuning" : "hold-out",
                    goal.what, goal.share.right, goal.share.total, goal.share.Percent(),
                    goal.percent);
        EXPECT_GT(goal.share.total, 500u) << goal.what;
        EXPECT_GE(goal.share.Percent(), goal.percent) << goal.what;
    }
}

INSTANTIATE_TEST_SUITE_P(Shares, ReadingCorpus,
                         ::testing::Values(testing::CorpusPart::Tuning,
                                           testing::CorpusPart::HoldOut),
                         [](const auto& info) {
                             return info.param == testing::CorpusPart::Tuning ? "Tuning"
                                                                              : "HoldOut";
                         });

}  // namespace
}  // namespace quorvex
