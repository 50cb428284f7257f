#pragma once

#include <cstddef>
#include <string>

#include "search/matcher.h"

namespace quorvex::testing {

// The matching rule written as plainly as it is stated, trying every position in turn and
// counting each lead-byte run afresh: quadratic, and the yardstick for StreamReplacer.
std::string ReferenceReplace(const std::string& content, const std::string& find,
                             const std::string& replacement, const MatchRule& rule,
                             std::size_t& count);

}  // namespace quorvex::testing
