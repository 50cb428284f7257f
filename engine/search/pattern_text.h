#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "base/byte_buffer.h"
#include "text/encoding.h"

namespace quorvex {

class CodePageTables;

// Content as patterns see it: decoded to UTF-8 as it arrives, bytes that are no text in its
// encoding standing as a byte no UTF-8 sequence has (0xFF), which matches nothing. For
// content in another encoding than UTF-8 it keeps, of what it has not yet handed on, the
// content's own bytes and each character's length in them and in the text, so that
// whatever a pattern does not touch goes on byte for byte as it came.
class PatternText {
  public:
    // A code page in `encoding` must outlive the text.
    explicit PatternText(const Encoding& encoding);

    // Decodes `bytes` onto the end of the text. A character cut off by their end waits for
    // the next bytes, unless they are the `last`. The text ends at the first NUL, where
    // matching stops: then the bytes from it on are returned, to go on as they are.
    std::optional<std::string> Add(std::string_view bytes, bool last);

    // The text held: some already handed on (before Settled()), kept for matching to look
    // back at, then the rest.
    std::string_view Text() const { return text_.view(); }
    std::size_t Settled() const { return settled_; }
    // The content's bytes of the text from Settled() to `to` (a character boundary), which
    // is then settled. Throws EPatternFailure where `to` falls inside a character of the
    // code page that decodes to several code points.
    std::string_view Settle(std::size_t to);
    // Drops the text before `from` (no later than Settled()); returns how much went, by
    // which every offset into Text() moves back.
    std::size_t Forget(std::size_t from);
    // Everything back to empty, as for a new content.
    void Clear();

    // Appends text (UTF-8 of whole characters) encoded as the content is. False, with the
    // character in `missing`, for one the encoding lacks.
    bool Encode(std::string_view utf8, std::string& out, char32_t& missing) const;

  private:
    // Each returns where a NUL stopped it, or npos.
    std::size_t AddUtf8(std::string_view bytes, bool last);
    std::size_t AddCodePage(std::string_view bytes, bool last);
    std::size_t AddUtf16(std::string_view bytes, bool last);
    void MakeRoom(std::size_t bytes);
    std::size_t HoldBackCarriageReturn();
    std::size_t PutAsciiRun(const unsigned char* p, std::size_t at, std::size_t size);
    void CountWritten();
    // One character's text, taking `source_length` bytes of the content.
    void Put(const char* utf8, std::size_t length, std::size_t source_length) {
        std::memcpy(text_end_, utf8, length);
        text_end_ += length;
        *lengths_end_++ = static_cast<char>(source_length << 4 | length);
    }
    void PutNoText(std::size_t source_length);
    void PutCodePoint(char32_t code_point, std::size_t source_length);

    Encoding::Form form_;
    const CodePageTables* tables_ = nullptr;
    ByteBuffer text_;
    std::size_t settled_ = 0;
    // Past the UTF-8 form: the content's bytes and the characters' lengths from Settled()
    // on, each length a byte of (bytes in the content << 4 | bytes in the text), and how far
    // into them the settled part has gone.
    ByteBuffer source_;
    ByteBuffer lengths_;
    std::size_t source_at_ = 0;
    std::size_t lengths_at_ = 0;
    std::string waiting_;  // the start of a character cut off by the last bytes added
    // Where an Add writes, in the room it made.
    char* text_begin_ = nullptr;
    char* text_end_ = nullptr;
    char* lengths_begin_ = nullptr;
    char* lengths_end_ = nullptr;
};

}  // namespace quorvex
