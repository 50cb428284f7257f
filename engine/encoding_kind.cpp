/*
 * Gives each encoding kind a fixed lowercase name, and "unknown" for a value outside the
 * enumerators.
 */
#include "encoding_kind.h"

namespace quorvex {

std::string_view EncodingKindName(EncodingKind kind) {
    switch (kind) {
        case ekAnsi:
            return "ansi";
        case ekUtf16LE:
            return "utf16le";
        case ekUtf8:
            return "utf8";
    }
    return "unknown";
}

}  // namespace quorvex
