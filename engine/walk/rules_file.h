#pragma once

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace quorvex {

// Told what a walk passed over that the user should know of (an ignore file it could not
// take, a work tree of someone else's whose rules it applies); never asked anything.
using WalkWarning = std::function<void(const std::string& message)>;

// No ignore file a person writes comes near this; a larger one is passed over.
inline constexpr std::size_t kMaxRulesFileSize = 1024 * 1024;

// How a rules file's name is opened.
enum class RulesLink : bool {
    Refused,   // a file of the walked tree: a link there is anyone's, and is not followed
    Followed,  // a file a configuration names, such as core.excludesFile
};

// The content of the rules file `name` in the open folder `folder` (or a path, with
// AT_FDCWD); "" when there is none. It is opened without waiting (a fifo cannot hang the
// walk) and read only when it is a regular file of at most kMaxRulesFileSize bytes: a fifo,
// a device, a link (where refused) or a larger file is passed over with a warning naming
// `path`, and so is a file not of `owner` where one is asked for. Throws EFOpenError or
// EReadError naming `path` when it cannot be opened or read.
std::string ReadRulesFile(int folder, const std::string& name, const std::string& path,
                          RulesLink links, const WalkWarning& warn,
                          std::optional<uid_t> owner = std::nullopt);

}  // namespace quorvex
