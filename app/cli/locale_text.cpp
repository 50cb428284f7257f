/*
 * Decodes arguments by the codeset that nl_langinfo reports, which is the user's own only after
 * main has called setlocale.
 */
#include "locale_text.h"

#include <langinfo.h>

#include "text/transcode.h"

namespace quorvex::cli {

std::optional<std::u16string> DecodeLocaleText(std::string_view bytes) {
    std::string codeset = nl_langinfo(CODESET);
    if (codeset.empty() || codeset == "ANSI_X3.4-1968" || codeset == "ASCII") {
        codeset = "UTF-8";
    }
    return DecodeExactly(bytes, codeset);
}

}  // namespace quorvex::cli
