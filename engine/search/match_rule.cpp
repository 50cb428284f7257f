/*
 * Finds the first zero byte with memchr, or the first zero UTF-16 unit by stepping through aligned
 * pairs.
 */
#include "search/match_rule.h"

#include <cstring>

namespace quorvex {

std::size_t CutOffIn(std::string_view buffer, std::size_t offset, const MatchRule& rule) {
    if (rule.units == MatchRule::Units::Bytes) {
        const void* zero = std::memchr(buffer.data(), 0, buffer.size());
        return zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - buffer.data())
                    : buffer.size();
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(buffer.data());
    // At offset 3 the scan starts at index 1, content offset 4; a lone last byte is not tested.
    for (std::size_t i = offset % 2; i + 1 < buffer.size(); i += 2) {
        if ((bytes[i] | bytes[i + 1]) == 0) {
            return i;
        }
    }
    return buffer.size();
}

}  // namespace quorvex
