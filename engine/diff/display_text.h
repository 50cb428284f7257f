#pragma once

#include <string>
#include <string_view>

#include "diff/text_buffer.h"
#include "text/encoding.h"

namespace quorvex {

class CodePageTables;

// Decodes content into UTF-8 to be shown: every character as it is, every byte that is no
// text in the content's encoding as "\xNN" (two upper-case hex digits), so that nothing is
// hidden and no byte is lost from sight. Line breaks stay line breaks. Pieces may cut a
// character anywhere: it waits for the next piece.
class DisplayDecoder {
  public:
    // A code page in `encoding` must outlive the decoder.
    explicit DisplayDecoder(const Encoding& encoding);

    // Appends the decoding of `piece` to `out`; `last` ends the content.
    void Decode(std::string_view piece, bool last, TextBuffer& out);
    // True while the start of a character cut by the end of the last piece waits.
    bool HoldsBytes() const { return !carried_.empty(); }

  private:
    // Decodes the characters `bytes` holds whole (all of them with `last`) to `to`, which
    // has room for four bytes out for each byte in and eight more; returns how many bytes
    // that took, and moves `to` past what it wrote.
    std::size_t DecodeWhole(std::string_view bytes, bool last, char*& to) const;
    std::size_t DecodeUtf8(std::string_view bytes, bool last, char*& to) const;
    std::size_t DecodeCodePage(std::string_view bytes, bool last, char*& to) const;
    std::size_t DecodeCodePageChar(const unsigned char* p, const unsigned char* end, bool last,
                                   char*& out) const;
    template <bool kBigEndian>
    std::size_t DecodeUtf16(std::string_view bytes, bool last, char*& to) const;

    Encoding::Form form_;
    const CodePageTables* tables_ = nullptr;
    std::string carried_;  // the start of a character cut by the end of the last piece
};

}  // namespace quorvex
