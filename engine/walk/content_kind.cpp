/*
 * Classifies a file as text or binary from its opening bytes, and returns those bytes and the
 * file's identity with the verdict, so a caller need not read them again.
 */
#include "walk/content_kind.h"

#include "text/encoding.h"
#include "walk/regular_file.h"

namespace quorvex {

ContentKind KindOfStart(std::string_view start) {
    const std::string_view tested = start.substr(0, kBinaryTestLength);
    const bool has_zero = tested.find('\0') != std::string_view::npos;
    // A zero byte alone does not decide: FF FE 41 00 holds one but begins with a mark, so it is
    // Text.
    return has_zero && ByteOrderMarkAt(start).length == 0 ? ContentKind::Binary : ContentKind::Text;
}

std::optional<ContentStart> ReadContentKind(int folder, const std::string& name,
                                            const std::string& path) {
    struct stat status {};
    const UniqueFd file = OpenRegularFileAt(folder, name, path, status);
    if (!file.valid()) {
        return std::nullopt;
    }
    std::string bytes =
        ReadStart(file.get(), kWalkReadLength, path, static_cast<std::size_t>(status.st_size));
    const ContentKind kind = KindOfStart(bytes);
    return ContentStart{kind, std::move(bytes), {status.st_dev, status.st_ino}};
}

}  // namespace quorvex
