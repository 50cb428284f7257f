/*
 * Settles the encoding of a buffer held whole in memory: a byte-order mark decides alone,
 * otherwise the bytes are fed as one piece and judged as complete.
 */
#include "text/encoding_recognition.h"

namespace quorvex {

RecognisedContent RecogniseContent(std::string_view bytes, UnmarkedText unmarked,
                                   const CodePage& ansi) {
    const ByteOrderMark mark = ByteOrderMarkAt(bytes);
    if (mark.length > 0) {
        return {mark.kind, mark.length};
    }
    UnmarkedRecognition recognition(unmarked, &ansi);
    recognition.Feed(bytes);
    const UnmarkedVerdict verdict = recognition.Verdict();
    return {verdict.kind, 0, verdict.close_call};
}

}  // namespace quorvex
