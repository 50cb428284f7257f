#include "source_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "file_io.h"
#include "large_buffer.h"
#include "stream_errors.h"
#include "unique_fd.h"
#include "utf8_validation.h"

namespace quorvex {
namespace {

struct MarkTest {
    EncodingKind kind;
    std::size_t length;
};

MarkTest RecogniseMark(int fd, std::size_t file_size) {
    unsigned char head[3] = {};
    std::size_t head_size = file_size < 3 ? file_size : 3;
    if (!ReadExactlyAt(fd, reinterpret_cast<char*>(head), head_size, 0)) {
        throw ReadError();
    }
    if (head_size < 2) {
        return {ekAnsi, 0};
    }
    // The first two bytes as a little-endian word, swapped: first byte * 256 + second.
    std::uint16_t word = static_cast<std::uint16_t>(head[0] | head[1] << 8);
    SwapBytes(word);
    if (word == 0xFFFE) {
        return {ekUtf16LE, 2};
    }
    if (word == 0xEFBB && head_size == 3 && head[2] == 0xBF) {
        return {ekUtf8, 3};
    }
    return {ekAnsi, 0};
}

}  // namespace

void SwapBytes(std::uint16_t& word) {
    word = static_cast<std::uint16_t>(word << 8 | word >> 8);
}

SourceFile ReadSourceFile(const std::string& path, UnmarkedText unmarked) {
    // Non-blocking so that a FIFO cannot hang the open; only regular files are read.
    UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!file.valid()) {
        throw OpenError(path, errno);
    }
    struct stat status {};
    if (::fstat(file.get(), &status) != 0) {
        throw OpenError(path, errno);
    }
    if (S_ISDIR(status.st_mode)) {
        throw OpenError(path, EISDIR);
    }
    if (!S_ISREG(status.st_mode)) {
        throw OpenError(path, "Not a regular file");
    }

    const auto file_size = static_cast<std::size_t>(status.st_size);
    MarkTest mark = RecogniseMark(file.get(), file_size);
    SourceFile source;
    source.kind = mark.kind;
    source.ownership = {status.st_mode & 07777, status.st_uid, status.st_gid};
    ResizeLarge(source.content, file_size - mark.length);
    if (!ReadExactlyAt(file.get(), source.content.data(), source.content.size(),
                       static_cast<off_t>(mark.length))) {
        throw ReadError();
    }
    source.has_mark = mark.length > 0;
    // Pure ASCII reads the same either way and stays ANSI text, so that a file with no
    // sign of its encoding is handled as it always was.
    if (!source.has_mark && unmarked == UnmarkedText::Detect && IsNonAsciiUtf8(source.content)) {
        source.kind = ekUtf8;
    }
    return source;
}

}  // namespace quorvex
