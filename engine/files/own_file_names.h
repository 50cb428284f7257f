#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quorvex {

// The names this program gives files of its own beside the ones it converts: the backup
// NAME.bak and the new content's temporary name. A folder walk passes over both, so that a
// second run does not convert what the first one left.
inline constexpr std::string_view kBackupSuffix = ".bak";
inline constexpr std::string_view kTemporaryNamePrefix = ".quorvex-";
// Random letters and digits after the prefix.
inline constexpr std::size_t kTemporaryNameLetters = 6;

inline std::string BackupNameOf(const std::string& name) {
    return name + std::string(kBackupSuffix);
}

inline bool IsBackupName(std::string_view name) {
    return name.ends_with(kBackupSuffix);
}

inline bool IsTemporaryName(std::string_view name) {
    return name.starts_with(kTemporaryNamePrefix);
}

}  // namespace quorvex
