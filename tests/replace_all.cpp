#include "replace_all.h"

namespace quorvex::testing {

std::size_t ReplaceAll(std::string& content, std::string_view find, std::string_view replacement,
                       const MatchRule& rule) {
    StreamReplacer replacer{std::string(find), std::string(replacement), rule};
    return ReplaceWhole(replacer, content);
}

std::size_t ReplaceWhole(ContentReplacer& replacer, std::string& content) {
    std::string result;
    result.reserve(content.size() + content.size() / 8);
    replacer.Feed(content, result);
    replacer.Finish(result);
    content = std::move(result);
    return replacer.Count();
}

}  // namespace quorvex::testing
