#pragma once

#include <cstdint>

namespace quorvex {

// How unlikely each hanzi of the basic CJK block is in running Chinese text, made at build
// time from jieba's dictionary by generator/han_frequency.py: one character per code point,
// its value less '!' the cost in half bits.
inline constexpr char32_t kHanFirst = 0x4E00;
inline constexpr char32_t kHanLast = 0x9FFF;
extern const char kHanCostText[];

// The cost of a hanzi of the basic block, in bits.
inline double HanCost(char32_t han) {
    return static_cast<std::uint8_t>(kHanCostText[han - kHanFirst] - '!') * 0.5;
}

}  // namespace quorvex
