#pragma once

#include <string_view>

namespace quorvex::testing {

// Well-formed UTF-8 decided one character at a time from the code point each sequence
// spells: the yardstick for the fast validator.
bool ReferenceIsWellFormedUtf8(std::string_view bytes);

}  // namespace quorvex::testing
