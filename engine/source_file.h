#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

#include "encoding_kind.h"

namespace quorvex {

// Exchanges the two bytes of a 16-bit value in place.
void SwapBytes(std::uint16_t& word);

// Who owns a file and its permission bits, so that a rewritten file keeps them.
struct FileOwnership {
    mode_t permissions = 0644;
    uid_t owner = 0;
    gid_t group = 0;
};

struct SourceFile {
    EncodingKind kind = ekAnsi;
    std::string content;  // the bytes after the byte-order mark
    bool has_mark = false;
    FileOwnership ownership;
};

// Reads a whole file and recognises its byte-order mark: FF FE is UTF-16LE, EF BB BF is
// UTF-8. A file without a mark (files shorter than the mark included) is UTF-8 with all
// its bytes when they are well-formed UTF-8 with at least one non-ASCII byte, and ANSI
// text otherwise; with `AssumeAnsi` it is always ANSI text. Throws EFOpenError when the
// file cannot be opened or is no regular file, and EReadError when fewer bytes arrive than
// its size promised.
SourceFile ReadSourceFile(const std::string& path, UnmarkedText unmarked = UnmarkedText::Detect);

}  // namespace quorvex
