#pragma once

#include "search/match_rule.h"

namespace quorvex::testing {

// The matching rules the matcher tests run under: no double-byte check, GBK's lead bytes
// (one range), Shift-JIS's (two ranges, single-byte katakana between), GB18030's lead bytes
// with its four-byte sequences, UTF-16 units.
enum class Rule { Plain, DoubleByte, SplitLeadRanges, FourByte, Utf16 };
MatchRule MakeRule(Rule rule);

}  // namespace quorvex::testing
