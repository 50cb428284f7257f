#include "text/utf8_validation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "reference_utf8.h"
#include "test_files.h"
#include "text/utf8_validation_kernels.h"
#include "utf8_recognition.h"

namespace quorvex {
namespace {

using testing::Hex;
using testing::IsNonAsciiUtf8;
using testing::ReferenceIsWellFormedUtf8;

// A way of feeding the validator: its public Feed, and each of the kernels behind it.
struct Utf8Kernel {
    const char* name;
    bool (*feed)(Utf8Validator& validator, std::string_view bytes);
};
const Utf8Kernel kUtf8Kernels[] = {
    {"Feed",
     [](Utf8Validator& validator, std::string_view bytes) { return validator.Feed(bytes); }},
    {"bytewise", &Utf8ValidatorKernels::FeedBytewise},
#if defined(__SSE2__)
    {"sse2", &Utf8ValidatorKernels::FeedSse2},
    {"ssse3", &Utf8ValidatorKernels::FeedSsse3},
#endif
};

// Feeds the bytes in pieces that end at the given offsets.
bool ValidInPieces(const Utf8Kernel& kernel, std::string_view bytes,
                   const std::vector<std::size_t>& cuts) {
    Utf8Validator validator;
    std::size_t from = 0;
    for (std::size_t cut : cuts) {
        kernel.feed(validator, bytes.substr(from, cut - from));
        from = cut;
    }
    kernel.feed(validator, bytes.substr(from));
    return validator.Finish();
}

std::vector<std::size_t> EveryByte(std::string_view bytes) {
    std::vector<std::size_t> cuts;
    for (std::size_t cut = 1; cut < bytes.size(); ++cut) {
        cuts.push_back(cut);
    }
    return cuts;
}

struct Utf8Case {
    const char* name;
    std::string bytes;
    bool well_formed;
};

void PrintTo(const Utf8Case& c, std::ostream* out) {
    *out << c.name;
}

class Utf8Validation : public ::testing::TestWithParam<Utf8Case> {};

// Each case whole, cut in two at every offset, and byte by byte, with every kernel: where a
// character is cut, and which kernel passes over the ASCII text, must not change the verdict.
TEST_P(Utf8Validation, JudgesWholeAndInPieces) {
    const Utf8Case& c = GetParam();
    ASSERT_EQ(ReferenceIsWellFormedUtf8(c.bytes), c.well_formed) << "the case itself is wrong";
    for (const Utf8Kernel& kernel : kUtf8Kernels) {
        SCOPED_TRACE(kernel.name);
        EXPECT_EQ(ValidInPieces(kernel, c.bytes, {}), c.well_formed);
        for (std::size_t cut = 0; cut <= c.bytes.size(); ++cut) {
            EXPECT_EQ(ValidInPieces(kernel, c.bytes, {cut}), c.well_formed) << "cut at " << cut;
        }
        EXPECT_EQ(ValidInPieces(kernel, c.bytes, EveryByte(c.bytes)), c.well_formed);
    }
}

const std::string kLongAscii(40, 'a');  // more than one 16-byte block before the case

INSTANTIATE_TEST_SUITE_P(
    Sequences, Utf8Validation,
    ::testing::Values(Utf8Case{"Empty", "", true}, Utf8Case{"Ascii", "hello\n", true},
                      Utf8Case{"TwoBytes", "\xC2\xB6", true},
                      Utf8Case{"Chinese", "\xE4\xB8\xAD\xE6\x96\x87", true},
                      Utf8Case{"FourBytes", "\xF0\x9F\x98\x80", true},
                      Utf8Case{"LastCodePoint", "\xF4\x8F\xBF\xBF", true},
                      Utf8Case{"JustBeforeSurrogates", "\xED\x9F\xBF", true},
                      Utf8Case{"JustAfterSurrogates", "\xEE\x80\x80", true},
                      Utf8Case{"SmallestThreeByte", "\xE0\xA0\x80", true},
                      Utf8Case{"SmallestFourByte", "\xF0\x90\x80\x80", true},
                      Utf8Case{"CutOffAtTheEnd", kLongAscii + "\xE4\xB8", false},
                      Utf8Case{"CutOffFourByte", "\xF0\x9F\x98", false},
                      Utf8Case{"OverlongTwoByte", "\xC0\xAF", false},
                      Utf8Case{"OverlongC1", "\xC1\xBF", false},
                      Utf8Case{"OverlongThreeByte", "\xE0\x80\xAF", false},
                      Utf8Case{"OverlongFourByte", "\xF0\x80\x80\xAF", false},
                      Utf8Case{"Surrogate", "\xED\xA0\x80", false},
                      Utf8Case{"LastSurrogate", "\xED\xBF\xBF", false},
                      Utf8Case{"AboveLastCodePoint", "\xF4\x90\x80\x80", false},
                      Utf8Case{"F5Lead", "\xF5\x80\x80\x80", false},
                      Utf8Case{"StrayContinuation", kLongAscii + "\x80" + kLongAscii, false},
                      Utf8Case{"LeadThenAscii",
                               "\xE4"
                               "a\xAD",
                               false},
                      Utf8Case{"ByteFF", "\xFF", false},
                      Utf8Case{"GbkText", "\xD6\xD0\xCE\xC4", false}),
    [](const ::testing::TestParamInfo<Utf8Case>& info) { return std::string(info.param.name); });

// Text built from ASCII runs (long enough for the block-wise skip), whole characters of
// every length and, now and then, a random byte; split into random pieces.
TEST(Utf8ValidationAgainstReference, AgreesOnRandomTextInRandomPieces) {
    std::mt19937 random(5);
    const std::string pieces[] = {"\xC2\xB6",         "\xDF\xBF",        "\xE4\xB8\xAD",
                                  "\xE0\xA0\x80",     "\xED\x9F\xBF",    "\xEF\xBF\xBD",
                                  "\xF0\x9F\x98\x80", "\xF4\x8F\xBF\xBF"};
    auto random_text = [&] {
        std::string text;
        const int parts = static_cast<int>(random() % 12);
        for (int part = 0; part < parts; ++part) {
            switch (random() % 4) {
                case 0:
                    text += std::string(random() % 40, static_cast<char>('a' + random() % 26));
                    break;
                case 1:
                case 2:
                    text += pieces[random() % std::size(pieces)];
                    break;
                default:
                    if (random() % 3 == 0) {
                        text += static_cast<char>(random() % 256);
                    }
            }
        }
        return text;
    };
    for (int round = 0; round < 100000; ++round) {
        const std::string text = random_text();
        std::vector<std::size_t> cuts;
        for (std::size_t at = random() % 8; at < text.size(); at += 1 + random() % 8) {
            cuts.push_back(at);
        }
        const bool expected = ReferenceIsWellFormedUtf8(text);
        for (const Utf8Kernel& kernel : kUtf8Kernels) {
            ASSERT_EQ(ValidInPieces(kernel, text, cuts), expected)
                << kernel.name << ": " << Hex(text);
        }
        const bool any_high = std::any_of(text.begin(), text.end(), [](char byte) {
            return static_cast<unsigned char>(byte) >= 0x80;
        });
        ASSERT_EQ(IsNonAsciiUtf8(text), expected && any_high) << Hex(text);
    }
}

// Code points at the edges of each sequence length and of the surrogates, and a common
// character of each length.
constexpr char32_t kSampleCodePoints[] = {0x0000, 0x007F, 0x0080, 0x00B6,  0x07FF,  0x0800,  0x4E2D,
                                          0xD7FF, 0xE000, 0xFFFF, 0x10000, 0x1F600, 0x10FFFF};

std::string Utf8Of(char32_t code_point) {
    const auto byte = [](char32_t bits) { return static_cast<char>(bits); };
    if (code_point < 0x80) {
        return std::string(1, byte(code_point));
    }
    if (code_point < 0x800) {
        return {byte(0xC0 | code_point >> 6), byte(0x80 | (code_point & 0x3F))};
    }
    if (code_point < 0x10000) {
        return {byte(0xE0 | code_point >> 12), byte(0x80 | (code_point >> 6 & 0x3F)),
                byte(0x80 | (code_point & 0x3F))};
    }
    return {byte(0xF0 | code_point >> 18), byte(0x80 | (code_point >> 12 & 0x3F)),
            byte(0x80 | (code_point >> 6 & 0x3F)), byte(0x80 | (code_point & 0x3F))};
}

// One character between two runs of ASCII.
struct Sample {
    std::string text;
    std::size_t character_at;
    std::size_t character_length;
};

// Each sample character after ASCII runs that put it at the start, just before, on and just
// after the end of a 16-byte block, and before none, one or more than a block of ASCII.
std::vector<Sample> Samples() {
    std::vector<Sample> samples;
    for (char32_t code_point : kSampleCodePoints) {
        const std::string character = Utf8Of(code_point);
        for (std::size_t before : {0, 1, 13, 14, 15, 16, 17, 31, 32}) {
            for (std::size_t after : {0, 1, 17}) {
                samples.push_back({std::string(before, 'a') + character + std::string(after, 'z'),
                                   before, character.size()});
            }
        }
    }
    return samples;
}

// Every byte of each sample character, and the ASCII bytes on either side of it, set to
// each of the 256 values in turn: the validator must agree with the reference on every
// result, whole, byte by byte and cut at the changed byte, with every kernel.
TEST(Utf8ValidationAgainstReference, AgreesOnEverySingleByteCorruption) {
    for (const Sample& sample : Samples()) {
        ASSERT_TRUE(ReferenceIsWellFormedUtf8(sample.text)) << Hex(sample.text);
        const std::size_t first = sample.character_at > 0 ? sample.character_at - 1 : 0;
        const std::size_t last =
            std::min(sample.character_at + sample.character_length, sample.text.size() - 1);
        for (std::size_t at = first; at <= last; ++at) {
            for (int value = 0; value < 256; ++value) {
                std::string text = sample.text;
                text[at] = static_cast<char>(value);
                const bool expected = ReferenceIsWellFormedUtf8(text);
                for (const Utf8Kernel& kernel : kUtf8Kernels) {
                    ASSERT_EQ(ValidInPieces(kernel, text, {}), expected)
                        << kernel.name << ", whole: " << Hex(text);
                    ASSERT_EQ(ValidInPieces(kernel, text, EveryByte(text)), expected)
                        << kernel.name << ", byte by byte: " << Hex(text);
                    ASSERT_EQ(ValidInPieces(kernel, text, {at}), expected)
                        << kernel.name << ", cut at " << at << ": " << Hex(text);
                }
            }
        }
    }
}

}  // namespace
}  // namespace quorvex
