#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "files/file_location.h"
#include "walk/walk.h"

namespace quorvex {

// How much of a file's start is searched for a zero byte: as much as git searches.
inline constexpr std::size_t kBinaryTestLength = 8000;

// git's test of a file's start (at most kBinaryTestLength bytes of it): binary when it
// holds a zero byte, unless it begins with a byte-order mark (EF BB BF, or FF FE and FE FF:
// UTF-16 text is full of zero bytes).
ContentKind KindOfStart(std::string_view start);

// How much of a file's start the walk reads: its kind needs kBinaryTestLength bytes, and a
// small file read whole need not be read again to tell that a run leaves it as it is.
inline constexpr std::size_t kWalkReadLength = 64 * 1024;

struct ContentStart {
    ContentKind kind;
    std::string bytes;  // the first kWalkReadLength bytes, all of a shorter file
    FileIdentity identity;
};

// The kind of the regular file `name` in `folder` (`path` for messages), with the bytes it
// was told from; nothing when it is gone, a link or no regular file by now. Throws
// EFOpenError or EReadError naming `path`.
std::optional<ContentStart> ReadContentKind(int folder, const std::string& name,
                                            const std::string& path);

}  // namespace quorvex
