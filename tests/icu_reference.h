#pragma once

#include <string>
#include <string_view>

namespace quorvex {

// Whole-content conversion straight through ICU's converters, configured as the export
// conversion is: undefined or illegal source bytes become U+FFFD; characters the target code
// page lacks become "?" or ICU's best-fit mapping. The reference the tables and the chunk
// converter are held to.
std::string IcuConvert(std::string_view bytes, const std::string& from_converter,
                       const std::string& to_converter);

// UTF-8 as UTF-16 code units, through the same converters.
std::u16string Utf16FromUtf8(std::string_view utf8);

}  // namespace quorvex
