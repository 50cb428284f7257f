#include "text/encoding_recognition.h"

namespace quorvex {

RecognisedContent RecogniseContent(std::string_view bytes, UnmarkedText unmarked) {
    const ByteOrderMark mark = ByteOrderMarkAt(bytes);
    if (mark.length > 0) {
        return {mark.kind, mark.length};
    }
    UnmarkedRecognition recognition(unmarked);
    recognition.Feed(bytes);
    return {recognition.Kind(), 0};
}

}  // namespace quorvex
