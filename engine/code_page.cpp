/*
 * Finds an ICU converter for a code page name or number and records what the page needs: its ICU
 * name, a label and its lead bytes. Open() throws EEncodingError for an unknown or unsuitable
 * page; FromEnvironment() calls it with the configured name or the default. The converter is
 * closed when Open() returns.
 */
#include "code_page.h"

#include <unicode/ucnv.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include "stream_errors.h"

namespace quorvex {
namespace {

struct ConverterCloser {
    void operator()(UConverter* converter) const { ucnv_close(converter); }
};
using ConverterHandle = std::unique_ptr<UConverter, ConverterCloser>;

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
    // Tried in this order: "1252" gives windows-1252, then cp1252, then ibm-1252.
    return {"windows-" + text, "cp" + text, "ibm-" + text};
}

ConverterHandle OpenFirst(const std::vector<std::string>& names) {
    for (const std::string& candidate : names) {
        // Reset for each name, because ICU calls do nothing when handed a status that already
        // holds a failure.
        UErrorCode status = U_ZERO_ERROR;
        ConverterHandle converter(ucnv_open(candidate.c_str(), &status));
        if (U_SUCCESS(status) && converter) {
            return converter;
        }
    }
    return nullptr;
}

}  // namespace

CodePage CodePage::Open(std::string_view name) {
    ConverterHandle converter = OpenFirst(CandidateNames(name));
    if (!converter) {
        throw EEncodingError("Unknown code page \"" + std::string(name) + "\"");
    }
    // 8-bit text must keep ASCII as it is; UTF-16 and the like cannot stand in for it.
    if (ucnv_getMinCharSize(converter.get()) != 1) {
        throw EEncodingError("Code page \"" + std::string(name) + "\" is not an 8-bit code page");
    }
    CodePage page;
    UErrorCode status = U_ZERO_ERROR;
    page.converter_name_ = ucnv_getName(converter.get(), &status);
    // The label keeps the caller's spelling, not ICU's name: "1252" becomes "code page 1252".
    page.label_ = IsNumber(name) ? "code page " + std::string(name) : std::string(name);

    UBool starters[256] = {};
    status = U_ZERO_ERROR;
    ucnv_getStarters(converter.get(), starters, &status);
    // Failure is no error here: ICU gives starters only for multi-byte table converters, and other
    // pages go without lead bytes. The size check keeps single-byte pages out.
    if (U_SUCCESS(status) && ucnv_getMaxCharSize(converter.get()) > 1) {
        for (int byte = 0; byte < 256; ++byte) {
            page.lead_bytes_[byte] = starters[byte] != 0;
            page.has_lead_bytes_ = page.has_lead_bytes_ || page.lead_bytes_[byte];
        }
    }
    return page;
}

CodePage CodePage::FromEnvironment() {
    const char* configured = std::getenv(std::string(kCodePageVariable).c_str());
    // A variable set to nothing counts as unset.
    if (configured == nullptr || *configured == '\0') {
        return Open(kDefaultCodePage);
    }
    try {
        return Open(configured);
    } catch (const EEncodingError& error) {
        // Names the variable, so the user sees where the bad value came from; a failure of the
        // default page passes without this addition.
        throw EEncodingError(std::string(error.what()) + " in " + std::string(kCodePageVariable));
    }
}

}  // namespace quorvex
