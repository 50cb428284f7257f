/*
 * Builds benchmark text by converting the UTF-8 sample once and repeating the converted bytes as
 * whole units, then part of one.
 */
#include "corpus.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

#include "text/chunk_converter.h"

namespace quorvex::bench {

std::string RepeatedSample(std::size_t bytes, const Encoding& encoding) {
    std::ifstream in(QUORVEX_SAMPLE_TEXT, std::ios::binary);
    std::string utf8{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (utf8.empty()) {
        throw std::runtime_error("cannot read " QUORVEX_SAMPLE_TEXT);
    }
    std::string unit;
    ChunkConverter(Encoding::Utf8(), encoding).Convert(utf8, true, unit);
    std::string text;
    text.reserve(bytes + unit.size());
    while (text.size() + unit.size() <= bytes) {
        text += unit;
    }
    // Less than one unit is left to fill. If no line ends within it, nothing is added and the text
    // stops after the last whole unit.
    std::size_t rest = bytes - text.size();
    std::size_t line_end = unit.rfind('\n', rest);
    text.append(unit, 0, line_end == std::string::npos ? 0 : line_end + 1);
    return text;
}

}  // namespace quorvex::bench
