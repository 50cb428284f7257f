/*
 * Feeds the text as one piece; Finish then rejects a character cut short.
 */
#include "utf8_recognition.h"

#include "text/utf8_validation.h"

namespace quorvex::testing {

bool IsNonAsciiUtf8(std::string_view bytes) {
    Utf8Validator validator;
    return validator.Feed(bytes) && validator.Finish() && validator.SawNonAscii();
}

}  // namespace quorvex::testing
