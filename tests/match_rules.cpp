#include "match_rules.h"

namespace quorvex::testing {
namespace {

LeadByteSet GbkLeadBytes() {
    LeadByteSet lead{};
    for (int byte = 0x81; byte <= 0xFE; ++byte) {
        lead[byte] = true;
    }
    return lead;
}

// Code page 932's lead bytes come in two ranges, with single-byte katakana (0xA1 to 0xDF)
// between them.
LeadByteSet ShiftJisLeadBytes() {
    LeadByteSet lead{};
    for (int byte = 0x81; byte <= 0xFC; ++byte) {
        lead[byte] = byte <= 0x9F || byte >= 0xE0;
    }
    return lead;
}

}  // namespace

MatchRule MakeRule(Rule rule) {
    static const LeadByteSet kGbkLead = GbkLeadBytes();
    static const LeadByteSet kShiftJisLead = ShiftJisLeadBytes();
    MatchRule made;
    if (rule == Rule::DoubleByte) {
        made.lead_bytes = &kGbkLead;
    } else if (rule == Rule::FourByte) {
        made.lead_bytes = &kGbkLead;
        made.four_byte_sequences = true;
    } else if (rule == Rule::SplitLeadRanges) {
        made.lead_bytes = &kShiftJisLead;
    } else if (rule == Rule::Utf16) {
        made.units = MatchRule::Units::Utf16Units;
    }
    return made;
}

}  // namespace quorvex::testing
