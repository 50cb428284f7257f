// libFuzzer target: well-formed UTF-8 survives the trip through UTF-16LE and back, and the
// ANSI code page's own text survives the trip through UTF-8 and back.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "code_page.h"
#include "transcode.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    static const quorvex::CodePage kGbk = quorvex::CodePage::Open("936");

    if (quorvex::DecodeExactly(bytes, "UTF-8")) {
        const std::string utf16 = quorvex::ConvertContent(bytes, "UTF-8", "UTF-16LE");
        if (quorvex::ConvertContent(utf16, "UTF-16LE", "UTF-8") != bytes) {
            std::abort();
        }
    }
    if (quorvex::DecodeExactly(bytes, kGbk.ConverterName())) {
        const std::string utf8 = quorvex::ConvertContent(bytes, kGbk.ConverterName(), "UTF-8");
        if (quorvex::ConvertContent(utf8, "UTF-8", kGbk.ConverterName()) != bytes) {
            std::abort();
        }
    }
    return 0;
}
