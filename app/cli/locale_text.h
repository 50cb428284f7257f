#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quorvex::cli {

// Decodes command-line text in the locale's encoding; empty when the bytes are not valid in
// it. The C locale's ASCII is taken as UTF-8, as most programs do.
std::optional<std::u16string> DecodeLocaleText(std::string_view bytes);

}  // namespace quorvex::cli
