#pragma once

#include <string_view>

namespace quorvex::testing {

// True when the whole text is well-formed UTF-8 holding at least one non-ASCII byte: the
// verdict a conversion reaches on unmarked text that it reads as UTF-8 rather than in the
// ANSI code page, for the fuzzers and benchmarks that need it on a text in memory.
bool IsNonAsciiUtf8(std::string_view bytes);

}  // namespace quorvex::testing
