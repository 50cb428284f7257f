// The tables against ICU's converter, configured as the export conversion configures it, on
// every one- and two-byte sequence of a code page and every code point, and on every
// four-byte sequence of GB18030.

#include "text/code_page_tables.h"

#include <gtest/gtest.h>
#include <unicode/ucnv.h>

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "icu_reference.h"
#include "test_files.h"
#include "text/code_page.h"
#include "text/converter_handle.h"
#include "whole_content.h"

namespace quorvex {
namespace {

using testing::ConvertContent;
using testing::Hex;

// Text after the last line feed is pushed even when empty, so "a\nb\n" gives three entries, "a",
// "b" and "", and empty text gives one. A lost or added final line feed therefore shows up as a
// difference.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        lines.push_back(text.substr(start, end - start));
    }
    lines.push_back(text.substr(start));
    return lines;
}

// Compares two conversions of `pieces`, each piece followed by a line feed, and names the
// first piece that came out differently.
void ExpectSameLines(const std::vector<std::string>& pieces, const std::string& expected,
                     const std::string& actual) {
    if (expected == actual) {
        return;
    }
    const std::vector<std::string> want = Lines(expected);
    const std::vector<std::string> got = Lines(actual);
    for (std::size_t i = 0; i < std::min(want.size(), got.size()); ++i) {
        if (want[i] != got[i]) {
            // Lines can outnumber pieces, since whatever follows the last line feed is a line too;
            // an index past the last piece is labelled "(end)" instead of being read out of
            // bounds.
            ADD_FAILURE() << "input " << Hex(i < pieces.size() ? pieces[i] : "(end)") << ": ICU "
                          << Hex(want[i]) << ", tables " << Hex(got[i]);
            return;
        }
    }
    // Reached when the lines both sides have in common agree, so that one text merely goes on
    // longer than the other.
    ADD_FAILURE() << "ICU gave " << want.size() << " lines, the tables " << got.size();
}

std::string Joined(const std::vector<std::string>& pieces) {
    std::string joined;
    for (const std::string& piece : pieces) {
        joined += piece;
        joined += '\n';
    }
    return joined;
}

// Writes the low byte first, as UTF-16LE needs. The unit must be below 0x10000, or its upper bits
// are lost in the cast.
void AppendUtf16(std::string& out, char32_t unit) {
    out += static_cast<char>(unit & 0xFF);
    out += static_cast<char>(unit >> 8);
}

std::string Utf16Of(char32_t code_point) {
    std::string out;
    if (code_point < 0x10000) {
        AppendUtf16(out, code_point);
    } else {
        // 0xD7C0 is 0xD800 less 0x40, which takes off the 0x10000 offset after the shift. U+1F600
        // gives 0xD7C0 + 0x7D = 0xD83D and then 0xDC00 | 0x200 = 0xDE00, stored as 3D D8 00 DE.
        AppendUtf16(out, 0xD7C0 + (code_point >> 10));
        AppendUtf16(out, 0xDC00 | (code_point & 0x3FF));
    }
    return out;
}

// Each code point, surrogates as lone units, each followed by a line feed.
std::string EveryCodePointUtf16() {
    std::string text;
    text.reserve(0x110000 * 5);
    for (char32_t code_point = 0; code_point < 0x110000; ++code_point) {
        text += Utf16Of(code_point);
        // The line feed also keeps neighbouring surrogates apart: without it U+DBFF and the U+DC00
        // after it would be read as one valid pair.
        AppendUtf16(text, '\n');
    }
    return text;
}

// Lines of the encoded every-code-point text never split a character: a line feed is no
// trail byte in these code pages.
std::vector<std::string> CodePointLabels() {
    std::vector<std::string> labels;
    labels.reserve(0x110000);
    for (char32_t code_point = 0; code_point < 0x110000; ++code_point) {
        // Three bytes, highest first, hold any code point up to 10FFFF, so U+4E2D is reported as
        // 00 4E 2D.
        labels.push_back(std::string(1, static_cast<char>(code_point >> 16)) +
                         static_cast<char>(code_point >> 8 & 0xFF) +
                         static_cast<char>(code_point & 0xFF));
    }
    return labels;
}

// What ICU did with each code point, learnt from its behaviour rather than its mapping
// tables: substituted where the encoder called its callback; exact where the bytes it wrote
// decode back to the code point; best fit where they decode to another.
std::vector<EncodedKind> IcuKinds(const std::string& converter_name) {
    std::vector<UChar32> code_points;
    std::string utf16;
    for (char32_t code_point = 0; code_point < 0x110000; ++code_point) {
        // The line feed, which separates them, is checked with the others elsewhere.
        if ((code_point < 0xD800 || code_point > 0xDFFF) && code_point != '\n') {
            code_points.push_back(static_cast<UChar32>(code_point));
            utf16 += Utf16Of(code_point);
            utf16 += Utf16Of('\n');
        }
    }
    std::vector<bool> substituted(0x110000);
    ConverterHandle encoder = TryOpenConverter(converter_name);
    // With fallbacks off, ICU treats one-way mappings as missing and calls the callback, so best
    // fits would be taken for substitutions.
    ucnv_setFallback(encoder.get(), true);
    UErrorCode status = U_ZERO_ERROR;
    ucnv_setFromUCallBack(
        encoder.get(),
        [](const void* context, UConverterFromUnicodeArgs*, const UChar*, int32_t,
           UChar32 code_point, UConverterCallbackReason reason, UErrorCode* error) {
            // Reasons up to UCNV_IRREGULAR report a character that could not be converted; the
            // later ones announce a reset, close or clone and carry no code point. Clearing the
            // error lets ICU go on without writing anything, so the character leaves an empty line
            // and the lines after it keep their places.
            if (reason <= UCNV_IRREGULAR) {
                (*static_cast<std::vector<bool>*>(const_cast<void*>(context)))[code_point] = true;
                *error = U_ZERO_ERROR;
            }
        },
        &substituted, nullptr, nullptr, &status);
    // This gives four bytes for each UTF-16 unit, ample where a character takes at most two;
    // running out of room would fail the status check below.
    std::string bytes(utf16.size() * 2, '\0');
    const auto* source = reinterpret_cast<const UChar*>(utf16.data());
    char* target = bytes.data();
    status = U_ZERO_ERROR;
    ucnv_fromUnicode(encoder.get(), &target, bytes.data() + bytes.size(), &source,
                     source + utf16.size() / 2, nullptr, true, &status);
    EXPECT_TRUE(U_SUCCESS(status)) << u_errorName(status);
    // ICU has moved target past the last byte it wrote, so the unused zeros are cut off before
    // decoding.
    bytes.resize(static_cast<std::size_t>(target - bytes.data()));

    const std::vector<std::string> back = Lines(IcuConvert(bytes, converter_name, "UTF-8"));
    const std::vector<std::string> original = Lines(IcuConvert(utf16, "UTF-16LE", "UTF-8"));
    // Surrogates and the line feed never enter code_points, so they keep this initial Exact.
    std::vector<EncodedKind> kinds(0x110000, EncodedKind::Exact);
    for (std::size_t i = 0; i < code_points.size(); ++i) {
        const auto code_point = static_cast<std::size_t>(code_points[i]);
        // This has to be asked first: a substituted character left an empty line, which differs
        // from the original and would otherwise pass for a best fit.
        if (substituted[code_point]) {
            kinds[code_point] = EncodedKind::Substituted;
        } else if (back.at(i) != original.at(i)) {
            kinds[code_point] = EncodedKind::BestFit;
        }
    }
    return kinds;
}

// Opens the code page named by the parameter afresh for each test. Members are initialised in the
// order they are declared, so page_ must stay ahead of name_ and ansi_, which are made from it.
class TablesAgainstIcu : public ::testing::TestWithParam<const char*> {
  protected:
    const CodePage page_ = CodePage::Open(GetParam());
    const std::string& name_ = page_.ConverterName();
    const Encoding ansi_ = Encoding::Ansi(page_);
    const Encoding utf8_ = Encoding::Utf8();
    const Encoding utf16_ = Encoding::Utf16LE();
};

TEST_P(TablesAgainstIcu, DecodeEveryOneAndTwoByteSequence) {
    std::vector<std::string> pieces;
    for (int byte = 0; byte < 256; ++byte) {
        if (!page_.LeadBytes()[byte]) {
            pieces.push_back(std::string(1, static_cast<char>(byte)));
            continue;
        }
        // Every trail value is tried, valid or not, so malformed pairs must come out as ICU's do.
        // Code page 936 has 126 lead bytes, which makes 126 * 256 pairs and 130 single bytes,
        // 32386 pieces.
        for (int trail = 0; trail < 256; ++trail) {
            pieces.push_back({static_cast<char>(byte), static_cast<char>(trail)});
        }
    }
    const std::string content = Joined(pieces);
    ExpectSameLines(pieces, IcuConvert(content, name_, "UTF-8"),
                    ConvertContent(content, ansi_, utf8_));
}

// Joined puts a line feed after every piece, so only here can a lead byte be the very last byte of
// the content.
TEST_P(TablesAgainstIcu, DecodeEveryByteCutOffAtTheEnd) {
    for (int byte = 0; byte < 256; ++byte) {
        const std::string content = "a" + std::string(1, static_cast<char>(byte));
        EXPECT_EQ(Hex(ConvertContent(content, ansi_, utf8_)),
                  Hex(IcuConvert(content, name_, "UTF-8")))
            << byte;
    }
}

TEST_P(TablesAgainstIcu, EncodeEveryCodePointAndLoneSurrogate) {
    const std::string utf16 = EveryCodePointUtf16();
    const std::vector<std::string> labels = CodePointLabels();
    ExpectSameLines(labels, IcuConvert(utf16, "UTF-16LE", name_),
                    ConvertContent(utf16, utf16_, ansi_));
    // The same units high byte first.
    std::string utf16be = utf16;
    for (std::size_t i = 0; i + 1 < utf16be.size(); i += 2) {
        std::swap(utf16be[i], utf16be[i + 1]);
    }
    ExpectSameLines(labels, IcuConvert(utf16be, "UTF-16BE", name_),
                    ConvertContent(utf16be, Encoding::Utf16BE(), ansi_));
    // The same through UTF-8, where surrogates cannot be written and ICU's own UTF-8
    // encoder gives the reference.
    const std::string utf8 = IcuConvert(utf16, "UTF-16LE", "UTF-8");
    EXPECT_TRUE(ConvertContent(utf16, utf16_, utf8_) == utf8);
    ExpectSameLines(labels, IcuConvert(utf8, "UTF-8", name_), ConvertContent(utf8, utf8_, ansi_));
}

// Where the two contents first differ, for a failure's message.
std::string FirstDifference(const std::string& expected, const std::string& actual) {
    std::size_t at = 0;
    while (at < expected.size() && at < actual.size() && expected[at] == actual[at]) {
        ++at;
    }
    return "at byte " + std::to_string(at) + ": ICU " + Hex(expected.substr(at, 12)) + ", tables " +
           Hex(actual.substr(at, 12));
}

// Characters one after another with nothing between them, as text has them, so that the
// converter's runs of several characters at a time meet every pair and code point.
TEST_P(TablesAgainstIcu, ConvertsRunsOfCharactersWithNothingBetween) {
    std::string pairs;
    for (int byte = 0x80; byte < 256; ++byte) {
        if (!page_.LeadBytes()[byte]) {
            continue;
        }
        for (int trail = 0x40; trail < 256; ++trail) {
            pairs += {static_cast<char>(byte), static_cast<char>(trail)};
        }
    }
    const std::string decoded = ConvertContent(pairs, ansi_, utf8_);
    const std::string icu_decoded = IcuConvert(pairs, name_, "UTF-8");
    EXPECT_TRUE(decoded == icu_decoded) << FirstDifference(icu_decoded, decoded);

    std::string utf16;
    for (char32_t code_point = 0x80; code_point < 0x110000; ++code_point) {
        if (code_point < 0xD800 || code_point > 0xDFFF) {
            utf16 += Utf16Of(code_point);
        }
    }
    const std::string utf8 = IcuConvert(utf16, "UTF-16LE", "UTF-8");
    const std::string icu_encoded = IcuConvert(utf8, "UTF-8", name_);
    for (const ChunkConverter::Kernel kernel :
         {ChunkConverter::Kernel::Best, ChunkConverter::Kernel::Scalar}) {
        const std::string encoded = ConvertContent(utf8, utf8_, ansi_, nullptr, kernel);
        EXPECT_TRUE(encoded == icu_encoded) << FirstDifference(icu_encoded, encoded);

        // At each place of a run of Chinese characters, longer than two of the runs
        // converted at a time: a three-byte sequence that is no character (overlong, a
        // surrogate, cut short), or a character the code page writes in other than two
        // bytes (the euro sign in one byte in code page 936, a Devanagari letter not at all).
        for (const std::string bad :
             {"\xE0\x82\xB7", "\xED\xA0\x80", "\xE4\xB8", "\xE2\x82\xAC", "\xE0\xA4\x85"}) {
            for (std::size_t at = 0; at <= 17; ++at) {
                std::string run;
                for (std::size_t i = 0; i < 17; ++i) {
                    run += i == at ? bad : "\xE4\xB8\xAD";
                }
                run += "\xE6\x96\x87";
                EXPECT_EQ(Hex(ConvertContent(run, utf8_, ansi_, nullptr, kernel)),
                          Hex(IcuConvert(run, "UTF-8", name_)))
                    << Hex(run);
            }
        }
    }
}

// Checks the kind the tables give each code point, then that a whole conversion adds up to the
// same totals.
TEST_P(TablesAgainstIcu, CountsWhatIcuSubstitutesOrFitsBest) {
    const std::vector<EncodedKind> icu = IcuKinds(name_);
    const CodePageTables& tables = page_.Tables();
    std::uint64_t best_fit = 0;
    std::uint64_t substituted = 0;
    for (char32_t code_point = 0; code_point < 0x110000; ++code_point) {
        if (code_point >= 0xD800 && code_point <= 0xDFFF) {
            continue;
        }
        const EncodedKind kind = icu[code_point];
        best_fit += kind == EncodedKind::BestFit;
        substituted += kind == EncodedKind::Substituted;
        // An assertion, so a wrong table stops at its first bad code point and does not report up
        // to a million.
        ASSERT_EQ(tables.Encode(code_point).kind, kind)
            << std::hex << "U+" << static_cast<std::uint32_t>(code_point);
    }
    ConversionLosses losses;
    ConvertContent(EveryCodePointUtf16(), utf16_, ansi_, &losses);
    EXPECT_EQ(losses.best_fit, best_fit);
    EXPECT_EQ(losses.substituted, substituted);
    // The 2048 lone surrogates count as undecodable input and not as substitutions, which is why
    // the loop above leaves them out of its totals.
    EXPECT_EQ(losses.undecodable, 0xDFFF - 0xD800 + 1u);
}

INSTANTIATE_TEST_SUITE_P(CodePages, TablesAgainstIcu,
                         ::testing::Values("936", "1252", "950", "932", "54936"));

// GB18030's four-byte sequences: a lead byte, 30-39, a lead byte, 30-39.
class Gb18030AgainstIcu : public ::testing::Test {
  protected:
    const CodePage page_ = CodePage::Open("gb18030");
    const std::string& name_ = page_.ConverterName();
    const Encoding ansi_ = Encoding::Ansi(page_);
    const Encoding utf8_ = Encoding::Utf8();

    // Every sequence whose bytes are `first` to `last` at each place, each on its own line.
    void ExpectEachDecodedAsIcuDoes(const std::array<std::array<int, 2>, 4>& places) {
        std::vector<std::string> pieces;
        for (int a = places[0][0]; a <= places[0][1]; ++a) {
            for (int b = places[1][0]; b <= places[1][1]; ++b) {
                for (int c = places[2][0]; c <= places[2][1]; ++c) {
                    for (int d = places[3][0]; d <= places[3][1]; ++d) {
                        pieces.push_back({static_cast<char>(a), static_cast<char>(b),
                                          static_cast<char>(c), static_cast<char>(d)});
                    }
                }
            }
        }
        const std::string content = Joined(pieces);
        ExpectSameLines(pieces, IcuConvert(content, name_, "UTF-8"),
                        ConvertContent(content, ansi_, utf8_));
    }
};

TEST_F(Gb18030AgainstIcu, DecodesEveryFourByteSequence) {
    ExpectEachDecodedAsIcuDoes({{{0x81, 0xFE}, {0x30, 0x39}, {0x81, 0xFE}, {0x30, 0x39}}});
}

// A lead byte and a digit followed by bytes of any other shape: the lead byte alone is
// undecodable and the rest is read afresh, as ICU reads it.
TEST_F(Gb18030AgainstIcu, DecodesSequencesBrokenAfterTheirSecondByte) {
    for (const int lead : {0x81, 0x84, 0x90, 0xE3, 0xFE}) {
        for (const int digit : {0x30, 0x35, 0x39}) {
            ExpectEachDecodedAsIcuDoes({{{lead, lead}, {digit, digit}, {0, 0xFF}, {0, 0xFF}}});
        }
    }
}

// A four-byte sequence cut off by the end of the content, after its second or third byte:
// every lead byte with the first and last digit, every digit with the first and last lead.
TEST_F(Gb18030AgainstIcu, DecodesSequencesCutOffAtTheEnd) {
    for (int lead = 0x81; lead <= 0xFE; ++lead) {
        for (int digit = 0x30; digit <= 0x39; ++digit) {
            if (lead != 0x81 && lead != 0xFE && digit != 0x30 && digit != 0x39) {
                continue;
            }
            std::string content = {'a', static_cast<char>(lead), static_cast<char>(digit)};
            for (const int third : {-1, 0x81, 0xA0, 0xFE, 0x41, 0x80, 0xFF}) {
                if (third >= 0) {
                    content.resize(3);
                    content += static_cast<char>(third);
                }
                ASSERT_EQ(Hex(ConvertContent(content, ansi_, utf8_)),
                          Hex(IcuConvert(content, name_, "UTF-8")))
                    << Hex(content);
            }
        }
    }
}

}  // namespace
}  // namespace quorvex
