#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "search/match_rule.h"
#include "search/pairs_replacer.h"

namespace quorvex::testing {

// The matching rule written as plainly as it is stated, trying every position in turn and
// counting each lead-byte run afresh (for GB18030, reading the characters forward from the
// last replacement): quadratic, and the yardstick for StreamReplacer.
std::string ReferenceReplace(const std::string& content, const std::string& find,
                             const std::string& replacement, const MatchRule& rule,
                             std::size_t& count);

// The same for several pairs: at each position, in turn, the longest find text that occurs
// there, found by comparing every text.
std::string ReferenceReplacePairs(const std::string& content, const std::vector<EncodedPair>& pairs,
                                  const MatchRule& rule, std::size_t& count);

}  // namespace quorvex::testing
