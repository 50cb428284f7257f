#pragma once

#include <cstddef>

#include "text/code_page.h"

namespace quorvex {

// Finds how far back an unbroken run of lead bytes reaches. Code pages whose lead bytes
// form one range (936, 949, 950, 54936: 0x81 to 0xFE) are scanned sixteen bytes at a time.
//
// With `four_byte` (GB18030) the run is of lead bytes and bytes 30-39: any other byte ends
// whatever character it is part of, so a character starts after it.
class LeadRunScanner {
  public:
    explicit LeadRunScanner(const LeadByteSet& lead, bool four_byte = false);

    bool FourByte() const { return four_byte_; }
    // GB18030's phases: how far into a character a position is, given the phase before
    // `byte`. Odd wherever no character starts, as an odd run of lead bytes is.
    static constexpr std::size_t kAtStart = 0;
    static constexpr std::size_t kAfterLead = 1;
    static constexpr std::size_t kAfterLeadDigit = 3;
    static constexpr std::size_t kAfterThree = 5;
    std::size_t NextPhase(std::size_t phase, unsigned char byte) const {
        const bool digit = byte >= 0x30 && byte <= 0x39;
        switch (phase) {
            case kAtStart:
                return lead_[byte] ? kAfterLead : kAtStart;
            case kAfterLead:
                return digit ? kAfterLeadDigit : kAtStart;
            case kAfterLeadDigit:
                return lead_[byte] ? kAfterThree : kAtStart;
            default:
                // The fourth byte ends the character, whatever it is.
                return kAtStart;
        }
    }

    // The smallest start >= floor such that every byte in [start, end) is a lead byte.
    std::size_t RunStart(const unsigned char* bytes, std::size_t floor, std::size_t end) const;

  private:
    friend struct LeadRunKernels;
#if defined(__SSE2__)
    // Sixteen bytes at a time while the lead bytes are one range, then byte by byte.
    std::size_t RunStartSse2(const unsigned char* bytes, std::size_t floor, std::size_t end) const;
#endif
    std::size_t RunStartBytewise(const unsigned char* bytes, std::size_t floor,
                                 std::size_t end) const;

    LeadByteSet lead_;
    LeadByteSet run_bytes_;  // the lead bytes, with 30-39 for four-byte sequences
    bool four_byte_ = false;
    bool one_range_ = false;    // the lead bytes are low_ to high_
    bool with_digits_ = false;  // the run bytes are low_ to high_ and 30-39
    unsigned char low_ = 0;
    unsigned char high_ = 0;
};

// The run of lead bytes just before positions of one buffer asked for in increasing order,
// counted back no further than the last restart (the end of a replacement): each byte is
// looked at by the backward scan at most once between two restarts. For GB18030 it is the
// phase there instead (LeadRunScanner::NextPhase), found by reading the run forward from
// where it begins; either is even exactly where a character may start.
class LeadRunCursor {
  public:
    // `run_at_start`: the run (or phase) just before the buffer's start, carried from
    // earlier content.
    // The scanner, made once for a replacer's life, outlives the cursor.
    LeadRunCursor(const LeadRunScanner& scanner, std::size_t run_at_start)
        : scanner_(scanner), run_at_known_(run_at_start) {}

    // Adds the bytes it looks at to `examined`.
    std::size_t RunBefore(const unsigned char* bytes, std::size_t position, std::size_t& examined);
    void RestartAt(std::size_t position) {
        known_ = position;
        run_at_known_ = 0;
    }

  private:
    const LeadRunScanner& scanner_;
    std::size_t known_ = 0;  // the last position whose run is known
    std::size_t run_at_known_;
};

}  // namespace quorvex
