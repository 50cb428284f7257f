/*
 * Prepares paths and system errors for messages, without throwing when the current folder cannot
 * be read.
 */
#include "base/system_text.h"

#include <unistd.h>

#include <cstring>
#include <filesystem>

namespace quorvex {
namespace {

std::string CurrentFolder() {
    std::error_code error;
    std::filesystem::path folder = std::filesystem::current_path(error);
    // The root stands in for an unreadable current folder, so the result is still absolute.
    return error ? std::string("/") : folder.native();
}

}  // namespace

std::string FullPath(std::string_view path) {
    // Joined to the current folder, an empty path would name that folder.
    if (path.empty()) {
        return std::string(path);
    }
    std::filesystem::path full(std::string{path});
    if (full.is_relative()) {
        full = std::filesystem::path(CurrentFolder()) / full;
    }
    return full.lexically_normal().native();
}

std::string SystemErrorText(int error_number) {
    return TrimSystemText(std::strerror(error_number));
}

std::string TrimSystemText(std::string text) {
    while (!text.empty()) {
        unsigned char last = static_cast<unsigned char>(text.back());
        // Unsigned, so bytes of multi-byte characters count as text; "Is a directory. " becomes
        // "Is a directory".
        if (last > ' ' && last != '.' && last != 0x7F) {
            break;
        }
        text.pop_back();
    }
    return text;
}

}  // namespace quorvex
