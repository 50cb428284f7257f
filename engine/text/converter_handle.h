#pragma once

#include <unicode/ucnv.h>

#include <memory>
#include <string>

namespace quorvex {

struct ConverterCloser {
    void operator()(UConverter* converter) const { ucnv_close(converter); }
};

// An ICU converter, closed when the handle goes out of scope.
using ConverterHandle = std::unique_ptr<UConverter, ConverterCloser>;

// The converter of that name, or none when ICU has no such converter.
inline ConverterHandle TryOpenConverter(const std::string& name) {
    UErrorCode status = U_ZERO_ERROR;
    ConverterHandle converter(ucnv_open(name.c_str(), &status));
    return U_SUCCESS(status) ? std::move(converter) : nullptr;
}

}  // namespace quorvex
