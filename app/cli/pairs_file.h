#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "search/replace.h"

namespace quorvex::cli {

// A --pairs file that cannot be used; the message names the file and, where it applies, the
// line.
class EPairsFile : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// How a field's backslashes are read: \t, \n and \\ resolved to a tab, a line break and a
// backslash (any other is refused), or kept as they stand for patterns and their
// replacement templates, which read those three the same way and have escapes of their own.
enum class PairsEscapes { Resolved, KeptForPatterns };

// Reads the pairs of a --pairs file's bytes, in order: UTF-8, one pair a line as
// FIND<TAB>REPLACE (FIND not empty), the escapes read as `escapes` says. A byte-order mark at
// the start, empty lines and a carriage return ending a line are passed over; a NUL byte is
// refused. `name` is the file's name for messages.
SearchPairs ParsePairsFile(std::string_view bytes, const std::string& name,
                           PairsEscapes escapes = PairsEscapes::Resolved);

}  // namespace quorvex::cli
