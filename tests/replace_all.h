#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "search/matcher.h"

namespace quorvex::testing {

// The replacer on a whole content in memory, fed in one piece: the form the tests, fuzzers
// and benchmarks compare against the reference and against the content fed in pieces.
// Returns how many occurrences were replaced.
std::size_t ReplaceAll(std::string& content, std::string_view find, std::string_view replacement,
                       const MatchRule& rule);

// Feeds a whole content to `replacer` in one piece and puts the result in its place.
std::size_t ReplaceWhole(ContentReplacer& replacer, std::string& content);

}  // namespace quorvex::testing
