// The search layer's kernels, each against the same cases and a plain statement of what it
// must return: the vector kernel where the build has one, the byte-wise kernel that every
// other processor runs, and the public function that picks between them.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "search/byte_search.h"
#include "search/byte_search_kernels.h"
#include "search/lead_run.h"
#include "search/lead_run_kernels.h"
#include "test_files.h"

namespace quorvex {
namespace {

using testing::Hex;

// ---- ByteSearcher

struct FindKernel {
    const char* name;
    std::size_t (*find)(ByteSearcher& searcher, const char* haystack, std::size_t from,
                        std::size_t end);
};
const FindKernel kFindKernels[] = {
    {"Find", [](ByteSearcher& searcher, const char* haystack, std::size_t from,
                std::size_t end) { return searcher.Find(haystack, from, end); }},
    {"bytewise", &ByteSearchKernels::FindBytewise},
#if defined(__SSE2__)
    {"sse2", &ByteSearchKernels::FindSse2},
#endif
};

// Every occurrence that starts at or after `from` and ends at or before `end`, in turn.
std::vector<std::size_t> PlainOccurrences(std::string_view haystack, std::string_view needle,
                                          std::size_t from, std::size_t end) {
    std::vector<std::size_t> found;
    const std::string_view window = haystack.substr(0, end);
    for (std::size_t at = window.find(needle, from); !needle.empty() && at != window.npos;
         at = window.find(needle, at + 1)) {
        found.push_back(at);
    }
    return found;
}

// Asks the kernel for each next occurrence, one byte past the last, as a search that rejects
// every candidate does.
std::vector<std::size_t> KernelOccurrences(const FindKernel& kernel, std::string_view haystack,
                                           std::string_view needle, std::size_t from,
                                           std::size_t end) {
    ByteSearcher searcher(needle);
    std::vector<std::size_t> found;
    for (std::size_t at = kernel.find(searcher, haystack.data(), from, end);
         at != ByteSearcher::kNotFound; at = kernel.find(searcher, haystack.data(), at + 1, end)) {
        found.push_back(at);
    }
    return found;
}

struct FindCase {
    const char* name;
    std::string haystack;
    std::string needle;
    std::size_t from;
    std::size_t end;  // npos: the haystack's end
};

std::string Filler(std::size_t length) {
    std::string text;
    for (std::size_t i = 0; i < length; ++i) {
        text += static_cast<char>('a' + i % 23);
    }
    return text;
}

const std::size_t kWhole = std::string::npos;

const FindCase kFindCases[] = {
    {"Absent", Filler(100), "zz", 0, kWhole},
    {"OneByte", Filler(40) + "#" + Filler(40) + "#", "#", 0, kWhole},
    {"AtTheStart", "xy" + Filler(50), "xy", 0, kWhole},
    {"AtTheLastStart", Filler(50) + "xyz", "xyz", 0, kWhole},
    {"EndingAtTheLimit", Filler(30) + "xyz" + Filler(10), "xyz", 0, 33},
    {"CrossingTheLimit", Filler(30) + "xyz" + Filler(10), "xyz", 0, 32},
    {"BeforeTheStart", "xyz" + Filler(40) + "xyz", "xyz", 1, kWhole},
    {"FirstInBlockLastInNext", Filler(14) + "x" + Filler(3) + "y" + Filler(30),
     "x" + Filler(3) + "y", 0, kWhole},
    {"LastLaneOfABlock", Filler(15) + "xy" + Filler(30), "xy", 0, kWhole},
    {"FirstLaneOfTheSecondBlock", Filler(16) + "xy" + Filler(30), "xy", 0, kWhole},
    {"InTheByteWiseTail", Filler(33) + "xy", "xy", 0, kWhole},
    {"FirstAndLastMatchMiddleDiffers", std::string(64, 'x') + "xax" + std::string(5, 'x'), "xax", 0,
     kWhole},
    {"NeedleLongerThanABlock", Filler(9) + Filler(40) + Filler(40), Filler(40), 3, kWhole},
    {"NeedleLongerThanTheRange", "abc", "abcd", 0, kWhole},
    {"EmptyRange", Filler(20), "ab", 7, 7},
    {"EmptyNeedle", Filler(20), "", 0, kWhole},
    // Every position passes the filter and fails in the middle, until the search gives up on
    // the filter and goes on linearly.
    {"FalseCandidatesEverywhere", std::string(20000, 'a') + "ab" + std::string(3000, 'a'),
     std::string(40, 'a') + "b" + std::string(40, 'a'), 0, kWhole},
};

void PrintTo(const FindCase& c, std::ostream* out) {
    *out << c.name;
}

class ByteSearchKernel : public ::testing::TestWithParam<FindCase> {};

TEST_P(ByteSearchKernel, FindsWhatAPlainSearchFinds) {
    const FindCase& c = GetParam();
    const std::size_t end = c.end == kWhole ? c.haystack.size() : c.end;
    const std::vector<std::size_t> expected = PlainOccurrences(c.haystack, c.needle, c.from, end);
    for (const FindKernel& kernel : kFindKernels) {
        EXPECT_EQ(KernelOccurrences(kernel, c.haystack, c.needle, c.from, end), expected)
            << kernel.name;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ByteSearchKernel, ::testing::ValuesIn(kFindCases),
                         [](const ::testing::TestParamInfo<FindCase>& info) {
                             return std::string(info.param.name);
                         });

// A needle of each length placed at every offset of haystacks up to three blocks long, and
// searched for from every start: each lane of a block, the blocks' seams and the byte-wise
// tail.
TEST(ByteSearchKernelSweep, FindsANeedleAtEveryOffset) {
    const std::string needles[] = {"#", "#$", "#-$", "#" + Filler(17) + "$"};
    for (const std::string& needle : needles) {
        for (std::size_t length = needle.size(); length <= 48; ++length) {
            for (std::size_t place = 0; place + needle.size() <= length; ++place) {
                std::string haystack = Filler(length);
                haystack.replace(place, needle.size(), needle);
                for (std::size_t from = 0; from <= length; ++from) {
                    const auto expected = PlainOccurrences(haystack, needle, from, length);
                    for (const FindKernel& kernel : kFindKernels) {
                        ASSERT_EQ(KernelOccurrences(kernel, haystack, needle, from, length),
                                  expected)
                            << kernel.name << ": " << needle << " in " << haystack << " from "
                            << from;
                    }
                }
            }
        }
    }
}

// ---- LeadRunScanner

struct RunKernel {
    const char* name;
    std::size_t (*run_start)(const LeadRunScanner& scanner, const unsigned char* bytes,
                             std::size_t floor, std::size_t end);
};
const RunKernel kRunKernels[] = {
    {"RunStart", [](const LeadRunScanner& scanner, const unsigned char* bytes, std::size_t floor,
                    std::size_t end) { return scanner.RunStart(bytes, floor, end); }},
    {"bytewise", &LeadRunKernels::RunStartBytewise},
#if defined(__SSE2__)
    {"sse2", &LeadRunKernels::RunStartSse2},
#endif
};

LeadByteSet LeadBytes(int low, int high, int skip_low = 0, int skip_high = -1) {
    LeadByteSet lead{};
    for (int byte = low; byte <= high; ++byte) {
        lead[byte] = byte < skip_low || byte > skip_high;
    }
    return lead;
}

struct LeadSetCase {
    const char* name;
    LeadByteSet lead;
    std::string lead_bytes;   // some of its lead bytes (or digits, with four_byte)
    std::string other_bytes;  // some bytes that are none
    bool four_byte = false;   // GB18030's runs, of lead bytes and digits
};

// One range (GBK and the other double-byte pages), two ranges with single-byte katakana
// between them (Shift-JIS), a range that starts at zero, one byte alone, GB18030's lead
// bytes with the digits.
const LeadSetCase kLeadSets[] = {
    {"OneRange", LeadBytes(0x81, 0xFE), "\x81\xB0\xFE", "a\x80\xFF"},
    {"TwoRanges", LeadBytes(0x81, 0xFC, 0xA0, 0xDF), "\x81\x9F\xE0\xFC", "a\xA0\xB1\xDF\xFD"},
    {"RangeFromZero", LeadBytes(0x00, 0x10), std::string("\x00\x05\x10", 3), "\x11\xFF"},
    {"OneByte", LeadBytes(0xB0, 0xB0), "\xB0", "\xAF\xB1"},
    {"LeadBytesAndDigits", LeadBytes(0x81, 0xFE), "\x81\x30\xB0\x39\xFE", "a\x80\xFF\x2F\x3A",
     true},
};

// The plain statement: step back while the byte before is a lead byte (or a digit).
std::size_t PlainRunStart(const LeadSetCase& set, std::string_view bytes, std::size_t floor,
                          std::size_t end) {
    const auto in_run = [&](unsigned char byte) {
        return set.lead[byte] || (set.four_byte && byte >= '0' && byte <= '9');
    };
    std::size_t start = end;
    while (start > floor && in_run(static_cast<unsigned char>(bytes[start - 1]))) {
        --start;
    }
    return start;
}

// Runs of every length up to three blocks, after a byte that is no lead byte or at the
// floor, ending at every offset, with the floor before, inside and at the end of the run.
TEST(LeadRunKernel, FindsWhereEveryRunStarts) {
    for (const LeadSetCase& set : kLeadSets) {
        const LeadRunScanner scanner(set.lead, set.four_byte);
        for (std::size_t run = 0; run <= 48; ++run) {
            for (std::size_t before = 0; before <= 20; before += 5) {
                std::string bytes(before, set.other_bytes[before % set.other_bytes.size()]);
                for (std::size_t i = 0; i < run; ++i) {
                    bytes += set.lead_bytes[(i * 7 + run) % set.lead_bytes.size()];
                }
                bytes += set.other_bytes[run % set.other_bytes.size()];
                const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
                for (std::size_t end = 0; end <= bytes.size(); ++end) {
                    for (std::size_t floor = 0; floor <= end; floor += 1 + floor / 4) {
                        const std::size_t expected = PlainRunStart(set, bytes, floor, end);
                        for (const RunKernel& kernel : kRunKernels) {
                            ASSERT_EQ(kernel.run_start(scanner, data, floor, end), expected)
                                << set.name << ", " << kernel.name << ": " << Hex(bytes)
                                << ", floor " << floor << ", end " << end;
                        }
                    }
                }
            }
        }
    }
}

}  // namespace
}  // namespace quorvex
