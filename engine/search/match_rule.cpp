/*
 * Finds the first zero unit in a buffer, and walks LeadRunScanner's phases over a text to tell
 * whether it stops partway through a four-byte sequence.
 */
#include "search/match_rule.h"

#include <cstring>

#include "search/lead_run.h"

namespace quorvex {

std::size_t CutOffIn(std::string_view buffer, std::size_t offset, const MatchRule& rule) {
    if (rule.units == MatchRule::Units::Bytes) {
        const void* zero = std::memchr(buffer.data(), 0, buffer.size());
        return zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - buffer.data())
                    : buffer.size();
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(buffer.data());
    // Pairs are aligned to the content, not the buffer: at offset 3 the scan starts at index 1,
    // content position 4. A lone last byte is not tested.
    for (std::size_t i = offset % 2; i + 1 < buffer.size(); i += 2) {
        if ((bytes[i] | bytes[i + 1]) == 0) {
            return i;
        }
    }
    return buffer.size();
}

bool EndsInsideFourByteSequence(std::string_view text, const MatchRule& rule) {
    if (!rule.four_byte_sequences || rule.lead_bytes == nullptr) {
        return false;
    }
    const LeadRunScanner scanner(*rule.lead_bytes, true);
    std::size_t phase = LeadRunScanner::kAtStart;
    for (const char byte : text) {
        phase = scanner.NextPhase(phase, static_cast<unsigned char>(byte));
    }
    // Bytes 81 30 end in kAfterLeadDigit and give true; 81 alone gives false.
    return phase == LeadRunScanner::kAfterLeadDigit || phase == LeadRunScanner::kAfterThree;
}

}  // namespace quorvex
