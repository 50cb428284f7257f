// Throughput of the matcher and the export conversions on generated Chinese text, beside a
// plain copy of the same bytes as the baseline.

#include <benchmark/benchmark.h>

#include <cstring>

#include "corpus.h"
#include "diff/display_text.h"
#include "icu_reference.h"
#include "replace_all.h"
#include "search/matcher.h"
#include "search/replace.h"
#include "text/chunk_converter.h"
#include "text/code_page.h"
#include "text/code_page_tables.h"
#include "text/encoding_recognition.h"
#include "text/export_content.h"
#include "text/transcode.h"
#include "text/utf8_validation.h"
#include "utf8_recognition.h"
#include "whole_content.h"

namespace quorvex::bench {
namespace {

// 64 MiB, 67108864 bytes: the size asked for each generated text.
constexpr std::size_t kSize = 64 << 20;

// Opened at the first call and shared by the benchmarks from then on.
const CodePage& Gbk() {
    static const CodePage page = CodePage::Open("936");
    return page;
}

// Built at the first call and kept. The benchmarks get it before their timed loop starts, so
// reading and converting the sample is not measured.
const std::string& GbkText() {
    static const std::string text = RepeatedSample(kSize, Encoding::Ansi(Gbk()));
    return text;
}

const std::string& Utf8Text() {
    static const std::string text = RepeatedSample(kSize, Encoding::Utf8());
    return text;
}

// The UTF-8 text as a whole, so no unit is cut.
const std::string& Utf16Text() {
    static const std::string text = IcuConvert(Utf8Text(), "UTF-8", "UTF-16LE");
    return text;
}
const std::string& Utf16BeText() {
    static const std::string text = IcuConvert(Utf8Text(), "UTF-8", "UTF-16BE");
    return text;
}

// `bytes` is the input handled in one round; the size of the output does not enter the rate.
void Throughput(benchmark::State& state, std::size_t bytes) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

// The string is allocated, filled and freed inside the timed loop, so the baseline includes the
// cost of memory as well as of the copy.
void BM_CopyBaseline(benchmark::State& state) {
    const std::string& text = GbkText();
    for (auto _ : state) {
        std::string copy = text;
        benchmark::DoNotOptimize(copy.data());
    }
    Throughput(state, text.size());
}
BENCHMARK(BM_CopyBaseline)->Unit(benchmark::kMillisecond);

// The replacement works in place, so each round starts from a fresh copy, made off the
// clock.
void Replace(benchmark::State& state, const std::string& text, EncodingKind kind,
             const std::u16string& find) {
    const SearchPairs texts{{find, u"改"}};
    std::size_t count = 0;
    std::string content;
    for (auto _ : state) {
        state.PauseTiming();
        content = text;
        state.ResumeTiming();
        // The count is that of the last round; each round starts from the same content, so it
        // stands for one pass and not for a sum.
        count = testing::ReplaceInContent(content, Encoding::Of(kind, Gbk()), texts);
        benchmark::DoNotOptimize(content.data());
    }
    state.counters["replacements"] = static_cast<double>(count);
    Throughput(state, text.size());
}

// In GBK a one-character search text and its replacement are both 2 bytes, so the content keeps
// its length. The 12-character text of GbkLongText is 24 bytes replaced by 2, so there each match
// shrinks it.
BENCHMARK_CAPTURE(Replace, Gbk, GbkText(), ekAnsi, u"换")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Replace, GbkAbsent, GbkText(), ekAnsi, u"猫")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Replace, GbkFrequent, GbkText(), ekAnsi, u"的")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Replace, GbkLongText, GbkText(), ekAnsi, u"用户也总能找回原来的数据")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Replace, Utf8, Utf8Text(), ekUtf8, u"换")->Unit(benchmark::kMillisecond);

// The replacing stage as a conversion runs it: the content in pieces, the output buffer
// reused from piece to piece.
void ReplaceInPieces(benchmark::State& state, const std::string& text, EncodingKind kind,
                     const std::u16string& find) {
    const SearchPairs texts{{find, u"改"}};
    // The argument given with Arg() when the benchmark is registered, in bytes.
    const auto piece_size = static_cast<std::size_t>(state.range(0));
    std::string out;
    std::size_t count = 0;
    for (auto _ : state) {
        // The replacer is made anew in each round, inside the timed loop, so its setup is part of
        // the measured time and Count() covers one pass over the text.
        std::unique_ptr<ContentReplacer> replacer =
            ReplaceInContent(Encoding::Of(kind, Gbk()), texts);
        for (std::size_t at = 0; at < text.size(); at += piece_size) {
            out.clear();
            // The view copies nothing, and substr shortens the last piece to what is left of the
            // text.
            replacer->Feed(std::string_view(text).substr(at, piece_size), out);
            benchmark::DoNotOptimize(out.data());
        }
        replacer->Finish(out);
        count = replacer->Count();
    }
    state.counters["replacements"] = static_cast<double>(count);
    Throughput(state, text.size());
}

// The same search with pieces of 64 KiB, 1 MiB and 4 MiB, to show what the piece size costs.
BENCHMARK_CAPTURE(ReplaceInPieces, Gbk, GbkText(), ekAnsi, u"换")
    ->Arg(64 << 10)
    ->Arg(1 << 20)
    ->Arg(4 << 20)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ReplaceInPieces, GbkFrequent, GbkText(), ekAnsi, u"的")
    ->Arg(1 << 20)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ReplaceInPieces, Utf8, Utf8Text(), ekUtf8, u"换")
    ->Arg(1 << 20)
    ->Unit(benchmark::kMillisecond);

// Every occurrence of a long search text is the second half of a double-byte character.
void BM_ReplaceAdversarial(benchmark::State& state) {
    // B1 is a lead byte in GBK, so after "x" the characters are B1 B0, B1 B0 and so on, starting
    // at offsets 1, 3, 5. The search text B0 B1... matches bytewise at offsets 2, 4, 6, inside a
    // character each time, so the candidates must be refused. Dropping the single B1 would line
    // the two up and turn them into real matches.
    std::string content = "x\xB1";
    std::string find;
    while (content.size() < kSize) {
        content += "\xB0\xB1";
    }
    // 1000 pairs, 2000 bytes: a search that compared afresh at each candidate would go over nearly
    // the whole length every two bytes.
    while (find.size() < 2000) {
        find += "\xB0\xB1";
    }
    LeadByteSet lead = Gbk().LeadBytes();
    MatchRule rule;
    // The rule holds a pointer, so `lead` must outlive the loop that uses it.
    rule.lead_bytes = &lead;
    std::string copy;
    for (auto _ : state) {
        state.PauseTiming();
        copy = content;
        state.ResumeTiming();
        benchmark::DoNotOptimize(testing::ReplaceAll(copy, find, "X", rule));
    }
    Throughput(state, content.size());
}
BENCHMARK(BM_ReplaceAdversarial)->Unit(benchmark::kMillisecond);

// The rate counts input bytes, while the time includes building and freeing the output.
void Export(benchmark::State& state, const std::string& text, EncodingKind kind,
            ExportFormat format) {
    for (auto _ : state) {
        testing::OutputBytes out = testing::ExportContent(text, kind, format, Gbk());
        benchmark::DoNotOptimize(out.body.data());
    }
    Throughput(state, text.size());
}

BENCHMARK_CAPTURE(Export, GbkToUtf8, GbkText(), ekAnsi, ExportFormat::Utf8)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Export, Utf8ToGbk, Utf8Text(), ekUtf8, ExportFormat::Ansi)
    ->Unit(benchmark::kMillisecond);

// Each conversion three ways: through the tables in one piece, in 1 MiB pieces into an
// output buffer that is reused (the shape of a streaming export), and straight through
// ICU's converters as the reference.
enum class Way { Tables, TablesInPieces, Icu };

void Convert(benchmark::State& state, const std::string& text, EncodingKind from, EncodingKind to,
             Way way) {
    constexpr std::size_t kPiece = 1 << 20;
    const Encoding source = Encoding::Of(from, Gbk());
    const Encoding target = Encoding::Of(to, Gbk());
    std::string out;
    for (auto _ : state) {
        if (way == Way::Tables) {
            out = testing::ConvertContent(text, source, target);
        } else if (way == Way::Icu) {
            out = IcuConvert(text, source.IcuName(), target.IcuName());
        } else {
            // One converter serves a whole round, because a piece may end inside a character: 1
            // MiB is 1048576 bytes, which 3, the UTF-8 length of a common Chinese character, does
            // not divide.
            ChunkConverter converter(source, target);
            for (std::size_t at = 0; at < text.size(); at += kPiece) {
                out.clear();
                // The second argument marks the last piece. For a text of 2.5 MiB it is false at 0
                // and 1 MiB and true at 2 MiB; for exactly 2 MiB it is already true at 1 MiB, so
                // no empty piece is needed to end the text.
                converter.Convert(std::string_view(text).substr(at, kPiece),
                                  at + kPiece >= text.size(), out);
                benchmark::DoNotOptimize(out.data());
            }
        }
        benchmark::DoNotOptimize(out.data());
    }
    Throughput(state, text.size());
}

BENCHMARK_CAPTURE(Convert, GbkToUtf8, GbkText(), ekAnsi, ekUtf8, Way::Tables)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Convert, GbkToUtf8InPieces, GbkText(), ekAnsi, ekUtf8, Way::TablesInPieces)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Convert, GbkToUtf8Icu, GbkText(), ekAnsi, ekUtf8, Way::Icu)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Convert, Utf8ToGbk, Utf8Text(), ekUtf8, ekAnsi, Way::Tables)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Convert, Utf8ToGbkInPieces, Utf8Text(), ekUtf8, ekAnsi, Way::TablesInPieces)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Convert, Utf8ToGbkIcu, Utf8Text(), ekUtf8, ekAnsi, Way::Icu)
    ->Unit(benchmark::kMillisecond);
// The diff's decoding for display in 1 MiB pieces, to set beside the conversion's
// (Convert/GbkToUtf8InPieces), whose compact table it shares.
void DisplayDecode(benchmark::State& state, const std::string& text, EncodingKind kind) {
    constexpr std::size_t kPiece = 1 << 20;
    const Encoding encoding = Encoding::Of(kind, Gbk());
    TextBuffer out;
    for (auto _ : state) {
        DisplayDecoder decoder(encoding);
        for (std::size_t at = 0; at < text.size(); at += kPiece) {
            out.Clear();
            decoder.Decode(std::string_view(text).substr(at, kPiece), at + kPiece >= text.size(),
                           out);
            benchmark::DoNotOptimize(out.View().data());
        }
    }
    Throughput(state, text.size());
}

BENCHMARK_CAPTURE(DisplayDecode, Gbk, GbkText(), ekAnsi)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DisplayDecode, Utf8, Utf8Text(), ekUtf8)->Unit(benchmark::kMillisecond);

BENCHMARK_CAPTURE(Convert, Utf16ToUtf8, Utf16Text(), ekUtf16LE, ekUtf8, Way::Tables)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Convert, Utf16ToUtf8InPieces, Utf16Text(), ekUtf16LE, ekUtf8, Way::TablesInPieces)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Convert, Utf16ToUtf8Icu, Utf16Text(), ekUtf16LE, ekUtf8, Way::Icu)
    ->Unit(benchmark::kMillisecond);
// Each unit's bytes swapped first: what that costs against the little-endian runs above.
BENCHMARK_CAPTURE(Convert, Utf16BeToUtf8, Utf16BeText(), ekUtf16BE, ekUtf8, Way::Tables)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Convert, Utf16BeToUtf8Icu, Utf16BeText(), ekUtf16BE, ekUtf8, Way::Icu)
    ->Unit(benchmark::kMillisecond);

// What the first conversion in a process pays for the tables.
void BM_BuildTables(benchmark::State& state, const char* page) {
    // The page is opened outside the loop, so the time is that of building the tables alone. No
    // rate is set, as no text is read.
    const CodePage code_page = CodePage::Open(page);
    for (auto _ : state) {
        CodePageTables tables(code_page.ConverterName(), code_page.LeadBytes());
        benchmark::DoNotOptimize(&tables);
    }
}
// A double-byte page beside a single-byte one.
BENCHMARK_CAPTURE(BM_BuildTables, Cp936, "936")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BuildTables, Cp1252, "1252")->Unit(benchmark::kMillisecond);

// Whether an unmarked file reads as UTF-8: GBK text is refused at its first Chinese
// character, UTF-8 text is checked to its end.
void RecogniseUtf8(benchmark::State& state, const std::string& text) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(testing::IsNonAsciiUtf8(text));
    }
    // The full size is counted even when the answer comes early, so the rate for GBK text tells
    // how soon it is refused, not how fast bytes are read.
    Throughput(state, text.size());
}

BENCHMARK_CAPTURE(RecogniseUtf8, Utf8, Utf8Text())->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RecogniseUtf8, Gbk, GbkText())->Unit(benchmark::kMillisecond);
// Text without a single non-ASCII byte, which cannot be known before its end. The string is made
// before the timed loop and lives until the call returns.
BENCHMARK_CAPTURE(RecogniseUtf8, Ascii, std::string(kSize, 'a'))->Unit(benchmark::kMillisecond);

// The recognition of a conversion's first piece as it decides, with both readings scored
// where the content is valid UTF-8 and GBK alike. Russian words in UTF-8 are that all the
// way (Cyrillic's lead bytes D0 and D1 are GBK lead bytes, its trail bytes GBK trail
// bytes), so every run is scored: the worst case. Chinese UTF-8 breaks the GBK reading at
// once and costs what the validation alone does.
const std::string& CyrillicText() {
    static const std::string text = [] {
        std::string words;
        std::uint32_t state = 1;
        while (words.size() < kPieceSize) {
            const int letters = 3 + static_cast<int>((state >> 16) % 6);
            for (int i = 0; i < letters; ++i) {
                state = state * 1103515245u + 12345u;
                const char32_t c = 0x430 + (state >> 16) % 32;
                words += static_cast<char>(0xC0 | c >> 6);
                words += static_cast<char>(0x80 | (c & 0x3F));
            }
            words += ' ';
        }
        return words.substr(0, kPieceSize - kPieceSize % 2);
    }();
    return text;
}

void RecogniseFirstPiece(benchmark::State& state, const std::string& text) {
    const std::string_view piece = std::string_view(text).substr(0, kPieceSize);
    for (auto _ : state) {
        UnmarkedRecognition recognition(UnmarkedText::Detect, &Gbk());
        recognition.Feed(piece);
        benchmark::DoNotOptimize(recognition.VerdictSoFar());
    }
    Throughput(state, piece.size());
}

BENCHMARK_CAPTURE(RecogniseFirstPiece, Utf8Chinese, Utf8Text())->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(RecogniseFirstPiece, Utf8Russian, CyrillicText())->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(RecogniseFirstPiece, Ascii, std::string(kPieceSize, 'a'))
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace quorvex::bench
