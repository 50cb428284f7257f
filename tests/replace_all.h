#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "search/matcher.h"
#include "search/pairs_replacer.h"

namespace quorvex::testing {

// The replacer on a whole content in memory, fed in one piece: the form the tests, fuzzers
// and benchmarks compare against the reference and against the content fed in pieces.
// Returns how many occurrences were replaced.
std::size_t ReplaceAll(std::string& content, std::string_view find, std::string_view replacement,
                       const MatchRule& rule);

// The same for several pairs, with the kernel given.
std::size_t ReplaceAllPairs(std::string& content, const std::vector<EncodedPair>& pairs,
                            const MatchRule& rule,
                            PairsReplacer::Kernel kernel = PairsReplacer::Kernel::Adaptive);

// What a replacer made of a content fed to it in pieces.
struct PiecewiseResult {
    std::string text;
    std::size_t count = 0;
    std::size_t bytes_examined = 0;
};
// Feeds `content` to `replacer` in pieces of the sizes `next_piece` gives, then finishes.
PiecewiseResult FeedInPieces(ContentReplacer& replacer, std::string_view content,
                             const std::function<std::size_t()>& next_piece);

// Feeds a whole content to `replacer` in one piece and puts the result in its place.
std::size_t ReplaceWhole(ContentReplacer& replacer, std::string& content);

}  // namespace quorvex::testing
