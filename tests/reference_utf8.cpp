/*
 * Decodes the bytes sequence by sequence and accepts them only if each one is complete and spells
 * an allowed code point in its shortest form. StartOf classifies the first byte, and the loop adds
 * six bits for each byte after it. Empty input is well formed.
 */
#include "reference_utf8.h"

namespace quorvex::testing {
namespace {

struct SequenceStart {
    int length = 0;         // 0: no byte may start a sequence here
    char32_t value = 0;     // the payload bits of the first byte
    char32_t smallest = 0;  // below this the sequence is an overlong form
};

// Bytes 80 to BF and F8 to FF match no branch and get length 0.
SequenceStart StartOf(unsigned byte) {
    if (byte < 0x80) {
        return {1, byte, 0};
    }
    if ((byte & 0xE0) == 0xC0) {
        return {2, byte & 0x1F, 0x80};
    }
    if ((byte & 0xF0) == 0xE0) {
        return {3, byte & 0x0F, 0x800};
    }
    if ((byte & 0xF8) == 0xF0) {
        return {4, byte & 0x07, 0x10000};
    }
    return {};
}

}  // namespace

bool ReferenceIsWellFormedUtf8(std::string_view bytes) {
    std::size_t at = 0;
    while (at < bytes.size()) {
        SequenceStart start = StartOf(static_cast<unsigned char>(bytes[at]));
        if (start.length == 0 || at + static_cast<std::size_t>(start.length) > bytes.size()) {
            return false;
        }
        char32_t code_point = start.value;
        for (int k = 1; k < start.length; ++k) {
            const auto byte = static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(k)]);
            if ((byte & 0xC0) != 0x80) {
                return false;
            }
            code_point = code_point << 6 | (byte & 0x3F);
        }
        const bool surrogate = code_point >= 0xD800 && code_point <= 0xDFFF;
        // C0 80 spells 0, below 0x80, so it is overlong; ED A0 80 spells 0xD800, a surrogate.
        if (code_point < start.smallest || code_point > 0x10FFFF || surrogate) {
            return false;
        }
        at += static_cast<std::size_t>(start.length);
    }
    return true;
}

}  // namespace quorvex::testing
