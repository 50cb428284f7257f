/*
 * Bytes that no longer fit in memory go to the file, and the newest stay in memory, so reading
 * back takes the file first and memory after it. in_file_ is both the count of valid bytes in the
 * file and the offset of the next write. A failed system call throws, except that interrupted
 * reads and writes are tried again.
 */
#include "diff/spill_buffer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>

#include "base/stream_errors.h"

namespace quorvex {
namespace {

std::string TemporaryFolder() {
    const char* folder = std::getenv("TMPDIR");
    return folder != nullptr && folder[0] != '\0' ? folder : "/tmp";
}

// An unnamed file nobody else can open: O_TMPFILE where the file system has it, else a
// named one removed at once.
UniqueFd OpenTemporaryFile() {
    const std::string folder = TemporaryFolder();
    int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0) {
        std::string name = folder + "/quorvex-diff.XXXXXX";
        // The X's are filled in within `name` itself, so the unlink below removes the name really
        // created.
        fd = ::mkostemp(name.data(), O_CLOEXEC);
        if (fd < 0) {
            throw CreateError(folder + "/quorvex-diff", errno);
        }
        ::unlink(name.c_str());
    }
    return UniqueFd(fd);
}

constexpr std::size_t kReadBack = std::size_t{1} << 20;
// Larger writes get the page cache's large pages, which on virtual machines the host is
// slow to provide; 1 MiB writes get small ones and run at the speed of a copy.
constexpr std::size_t kWriteAtMost = std::size_t{1} << 20;

}  // namespace

void SpillBuffer::Spill(std::string_view bytes) {
    if (!file_.valid()) {
        file_ = OpenTemporaryFile();
    }
    // Older bytes must reach the file before `bytes` to keep the order. With a 4 MiB limit, 3 MiB
    // held and 2 MiB arriving, the 3 MiB are written and the 2 MiB stay in memory.
    WriteToFile(memory_);
    memory_.clear();
    if (bytes.size() <= memory_limit_) {
        memory_.append(bytes);
    } else {
        WriteToFile(bytes);
    }
}

void SpillBuffer::WriteToFile(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written =
            ::pwrite(file_.get(), bytes.data(), std::min(bytes.size(), kWriteAtMost),
                     static_cast<off_t>(in_file_));
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw WriteError(TemporaryFolder(), errno);
        }
        // A write may be short; the next round continues after what was written.
        in_file_ += static_cast<std::uint64_t>(written);
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

void SpillBuffer::ForEachPiece(const std::function<void(std::string_view)>& take,
                               const CopyFile& copy_file) const {
    // When `copy_file` returns false, reading starts again at offset 0, so it must not have passed
    // on any bytes by then.
    if (in_file_ > 0 && !(copy_file && copy_file(file_.get(), in_file_))) {
        const std::unique_ptr<char[]> piece(new char[kReadBack]);
        for (std::uint64_t offset = 0; offset < in_file_;) {
            const std::size_t wanted =
                static_cast<std::size_t>(std::min<std::uint64_t>(kReadBack, in_file_ - offset));
            const ssize_t got =
                ::pread(file_.get(), piece.get(), wanted, static_cast<off_t>(offset));
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got <= 0) {
                // A read of zero bytes means the file is shorter than in_file_ and sets no errno,
                // hence EIO.
                throw ReadError(TemporaryFolder(), got < 0 ? errno : EIO);
            }
            take(std::string_view(piece.get(), static_cast<std::size_t>(got)));
            offset += static_cast<std::uint64_t>(got);
        }
    }
    if (!memory_.empty()) {
        take(memory_);
    }
}

void SpillBuffer::Clear() {
    memory_.clear();
    in_file_ = 0;
}

}  // namespace quorvex
