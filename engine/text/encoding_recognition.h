#pragma once

#include <cstddef>
#include <string_view>

#include "text/encoding.h"
#include "text/utf8_validation.h"

namespace quorvex {

// What a file's content is: its byte-order mark first, then, for content without one,
// whether its bytes are UTF-8. Every reader of files asks this one place: a conversion, a
// diff and a dry run as they read, the walk's look at a file it leaves alone.
//
// Unmarked content is UTF-8 when all of its bytes are well-formed UTF-8 and one of them is
// 0x80 or above; anything else is ANSI text (pure ASCII reads the same either way and stays
// ANSI text, as files with no sign of their encoding always were). With AssumeAnsi it is
// always ANSI text.
class UnmarkedRecognition {
  public:
    explicit UnmarkedRecognition(UnmarkedText unmarked)
        : detect_(unmarked == UnmarkedText::Detect) {}

    // Takes the next piece of the content; false once it can no longer be UTF-8, when it is
    // ANSI text whatever follows.
    bool Feed(std::string_view piece) { return detect_ && utf8_.Feed(piece); }
    // True when what was fed is UTF-8 with a non-ASCII byte so far: enough for a caller that
    // takes a file as UTF-8 on trust and checks the rest as it reads it.
    bool Utf8SoFar() const { return detect_ && !utf8_.Broken() && utf8_.SawNonAscii(); }
    // True once what was fed can no longer be UTF-8.
    bool Broken() const { return !detect_ || utf8_.Broken(); }
    // The kind of the content, once all of it was fed.
    EncodingKind Kind() const {
        return detect_ && utf8_.Finish() && utf8_.SawNonAscii() ? ekUtf8 : ekAnsi;
    }

  private:
    bool detect_;
    Utf8Validator utf8_;
};

// What the whole of a small file's bytes are.
struct RecognisedContent {
    EncodingKind kind = ekAnsi;
    std::size_t mark_length = 0;  // of the byte-order mark the bytes begin with
};
RecognisedContent RecogniseContent(std::string_view bytes, UnmarkedText unmarked);

}  // namespace quorvex
