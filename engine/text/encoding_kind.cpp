/*
 * Maps a kind to its fixed report name; has_mark matters only for UTF-8, and a value outside the
 * enumerators gives "unknown".
 */
#include "text/encoding_kind.h"

namespace quorvex {

std::string_view EncodingKindName(EncodingKind kind, bool has_mark) {
    switch (kind) {
        case ekAnsi:
            return "ansi";
        case ekUtf16LE:
            return "utf16le";
        case ekUtf8:
            return has_mark ? "utf8-bom" : "utf8";
    }
    return "unknown";
}

}  // namespace quorvex
