#pragma once

#include <string>
#include <string_view>

namespace quorvex {

// The path made absolute against the current folder and cleaned of "." and ".."
// components lexically; symbolic links are not resolved. Bytes are kept as they are.
std::string FullPath(std::string_view path);

// The C library's text for an error number, with trailing spaces, control characters and
// periods cut off.
std::string SystemErrorText(int error_number);

// A system text with trailing spaces, control characters and periods cut off.
std::string TrimSystemText(std::string text);

}  // namespace quorvex
