/*
 * Runs a replacer over a content held in memory, either in one Feed or in pieces of chosen sizes.
 * Finish follows the last Feed, and the counts are read after it.
 */
#include "replace_all.h"

namespace quorvex::testing {

std::size_t ReplaceAll(std::string& content, std::string_view find, std::string_view replacement,
                       const MatchRule& rule) {
    StreamReplacer replacer{std::string(find), std::string(replacement), rule};
    return ReplaceWhole(replacer, content);
}

std::size_t ReplaceAllPairs(std::string& content, const std::vector<EncodedPair>& pairs,
                            const MatchRule& rule, PairsReplacer::Kernel kernel) {
    PairsReplacer replacer(pairs, rule, kernel);
    return ReplaceWhole(replacer, content);
}

std::size_t ReplaceWhole(ContentReplacer& replacer, std::string& content) {
    std::string result;
    result.reserve(content.size() + content.size() / 8);
    replacer.Feed(content, result);
    replacer.Finish(result);
    // The output is built apart and moved in only now, because Feed reads from `content`.
    content = std::move(result);
    return replacer.Count();
}

PiecewiseResult FeedInPieces(ContentReplacer& replacer, std::string_view content,
                             const std::function<std::size_t()>& next_piece) {
    PiecewiseResult result;
    for (std::size_t at = 0; at < content.size();) {
        const std::size_t piece = next_piece();
        // A piece may reach past the end, since substr shortens it: 10 bytes in pieces of 4 give
        // 4, 4 and 2. A size of 0 makes no progress, so `next_piece` must not return it forever.
        replacer.Feed(content.substr(at, piece), result.text);
        at += piece;
    }
    replacer.Finish(result.text);
    result.count = replacer.Count();
    result.bytes_examined = replacer.BytesExamined();
    return result;
}

}  // namespace quorvex::testing
