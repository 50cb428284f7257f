#include "text/code_page.h"

#include <unicode/ucnv.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "base/stream_errors.h"
#include "text/converter_handle.h"

namespace quorvex {
namespace {

bool IsNumber(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A Windows code page number is looked up under the names ICU files such pages under.
std::vector<std::string> CandidateNames(std::string_view name) {
    std::string text(name);
    if (!IsNumber(text)) {
        return {text};
    }
    if (text == "65001") {
        return {"UTF-8"};
    }
    if (text == "54936") {
        return {"gb18030"};
    }
    return {"windows-" + text, "cp" + text, "ibm-" + text};
}

ConverterHandle OpenFirst(const std::vector<std::string>& names) {
    for (const std::string& candidate : names) {
        if (ConverterHandle converter = TryOpenConverter(candidate)) {
            return converter;
        }
    }
    return nullptr;
}

// GB18030 (code page 54936) is the one code page with four-byte characters that is taken:
// their shape (a lead byte, 30-39, a lead byte, 30-39) is known, so matching and the tables
// can tell them from the bytes alone.
bool IsGb18030(UConverter* converter) {
    UErrorCode status = U_ZERO_ERROR;
    const char* name = ucnv_getName(converter, &status);
    return U_SUCCESS(status) && std::string_view(name) == "gb18030";
}

// Text is matched byte by byte and 8-bit text must keep ASCII as it is, so the ANSI code
// page is a single- or double-byte code page without shift states whose bytes 0x01 to 0x7F
// are ASCII, or GB18030. (UTF-8, code page 65001, is matched on bytes alone as it is.)
bool IsByteMatchable(UConverter* converter) {
    if (IsGb18030(converter)) {
        return true;
    }
    switch (ucnv_getType(converter)) {
        case UCNV_UTF8:
            return true;
        case UCNV_SBCS:
        case UCNV_DBCS:
        case UCNV_MBCS:
        case UCNV_LATIN_1:
        case UCNV_US_ASCII:
            break;
        default:
            return false;
    }
    return ucnv_getMinCharSize(converter) == 1 && ucnv_getMaxCharSize(converter) <= 2;
}

// Printable ASCII and the line controls; some IBM code pages swap rare control codes
// (0x1A, 0x1C, 0x7F), which matching bytes does not mind.
bool KeepsAscii(UConverter* converter) {
    std::string ascii = "\t\n\r";
    for (char byte = 0x20; byte < 0x7F; ++byte) {
        ascii += byte;
    }
    UChar decoded[128];
    UErrorCode status = U_ZERO_ERROR;
    const auto length = static_cast<int32_t>(ascii.size());
    if (ucnv_toUChars(converter, decoded, 128, ascii.data(), length, &status) != length ||
        U_FAILURE(status)) {
        return false;
    }
    for (int32_t i = 0; i < length; ++i) {
        if (decoded[i] != static_cast<UChar>(ascii[static_cast<std::size_t>(i)])) {
            return false;
        }
    }
    return true;
}

}  // namespace

CodePage CodePage::Open(std::string_view name) {
    ConverterHandle converter = OpenFirst(CandidateNames(name));
    if (!converter) {
        throw EEncodingError("Unknown code page \"" + std::string(name) + "\"");
    }
    if (!IsByteMatchable(converter.get()) || !KeepsAscii(converter.get())) {
        throw EEncodingError(
            "Code page \"" + std::string(name) +
            "\" is not an ASCII-based single- or double-byte code page, nor GB18030");
    }
    CodePage page;
    UErrorCode status = U_ZERO_ERROR;
    page.converter_name_ = ucnv_getName(converter.get(), &status);
    page.label_ = IsNumber(name) ? "code page " + std::string(name) : std::string(name);
    page.is_utf8_ = ucnv_getType(converter.get()) == UCNV_UTF8;
    page.four_byte_ = IsGb18030(converter.get());

    UBool starters[256] = {};
    status = U_ZERO_ERROR;
    ucnv_getStarters(converter.get(), starters, &status);
    const bool double_byte = page.four_byte_ || (ucnv_getType(converter.get()) != UCNV_UTF8 &&
                                                 ucnv_getMaxCharSize(converter.get()) == 2);
    if (U_SUCCESS(status) && double_byte) {
        for (int byte = 0; byte < 256; ++byte) {
            page.lead_bytes_[byte] = starters[byte] != 0;
            page.has_lead_bytes_ = page.has_lead_bytes_ || page.lead_bytes_[byte];
        }
    }
    return page;
}

const CodePageTables& CodePage::Tables() const {
    std::call_once(tables_->once, [this] {
        tables_->tables =
            std::make_unique<CodePageTables>(converter_name_, lead_bytes_, four_byte_);
    });
    return *tables_->tables;
}

const CodePage& CodePage::Gb18030() {
    static const CodePage page = Open("54936");
    return page;
}

CodePage CodePage::FromEnvironment() {
    const char* configured = std::getenv(std::string(kCodePageVariable).c_str());
    if (configured == nullptr || *configured == '\0') {
        return Open(kDefaultCodePage);
    }
    try {
        return Open(configured);
    } catch (const EEncodingError& error) {
        throw EEncodingError(std::string(error.what()) + " in " + std::string(kCodePageVariable));
    }
}

}  // namespace quorvex
