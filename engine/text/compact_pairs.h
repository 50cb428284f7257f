#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "text/code_page_tables.h"

namespace quorvex {

// Decodes runs of double-byte characters into UTF-8 with a code page's compact pair table
// (CodePageTables::CompactPairRows): the converter's and the diff's display use the same
// loop. A pair is one four-byte load and one four-byte store: the byte past a character's
// UTF-8 is written too, and is overwritten by the next character or lies in the caller's
// slack.
class CompactPairs {
  public:
    // Only for a code page whose CompactPairRows() is not null.
    explicit CompactPairs(const CodePageTables& page)
        : lead_slots_(page.LeadSlots()), rows_(page.CompactPairRows()) {}

    // The entry of the pair at p, two bytes at hand; false for a byte that is no lead byte
    // and for a rare entry, which the full table tells about.
    bool Plain(const unsigned char* p, std::uint32_t& entry) const {
        const std::uint8_t slot = lead_slots_[p[0]];
        if (slot == CodePageTables::kNotLead) {
            return false;
        }
        entry = rows_[std::size_t{slot} * 256 + p[1]];
        return (entry & CodePageTables::kCompactRare) == 0;
    }

    static void Put(std::uint32_t entry, char*& out) {
        std::memcpy(out, &entry, sizeof entry);
        out += (entry & CodePageTables::kCompactLengthMask) >> 24;
    }

    // Double-byte characters four at a time while they come in a row, no further than
    // `stop`: the four look-ups go out together. Returns where the run ends.
    const unsigned char* PutRun(const unsigned char* p, const unsigned char* stop,
                                char*& to) const {
        constexpr std::uint8_t kNotLead = CodePageTables::kNotLead;
        char* out = to;  // in a register: the stores could otherwise alias `to`
        while (stop - p >= 8) {
            const std::uint8_t s0 = lead_slots_[p[0]];
            const std::uint8_t s1 = lead_slots_[p[2]];
            const std::uint8_t s2 = lead_slots_[p[4]];
            const std::uint8_t s3 = lead_slots_[p[6]];
            if ((s0 == kNotLead) | (s1 == kNotLead) | (s2 == kNotLead) | (s3 == kNotLead)) {
                break;
            }
            const std::uint32_t e0 = rows_[static_cast<std::size_t>(s0) * 256 + p[1]];
            const std::uint32_t e1 = rows_[static_cast<std::size_t>(s1) * 256 + p[3]];
            const std::uint32_t e2 = rows_[static_cast<std::size_t>(s2) * 256 + p[5]];
            const std::uint32_t e3 = rows_[static_cast<std::size_t>(s3) * 256 + p[7]];
            if (((e0 | e1 | e2 | e3) & CodePageTables::kCompactRare) != 0) {
                break;
            }
            // Chinese characters are three bytes of UTF-8 each: then where each goes is known
            // without waiting for the lengths of those before it.
            constexpr std::uint32_t kThreeBytes = 3u << 24;
            if (((e0 & e1 & e2 & e3) & CodePageTables::kCompactLengthMask) == kThreeBytes) {
                std::memcpy(out, &e0, sizeof e0);
                std::memcpy(out + 3, &e1, sizeof e1);
                std::memcpy(out + 6, &e2, sizeof e2);
                std::memcpy(out + 9, &e3, sizeof e3);
                out += 12;
            } else {
                for (const std::uint32_t entry : {e0, e1, e2, e3}) {
                    Put(entry, out);
                }
            }
            p += 8;
        }
        to = out;
        return p;
    }

  private:
    const std::uint8_t* lead_slots_;
    const std::uint32_t* rows_;
};

}  // namespace quorvex
