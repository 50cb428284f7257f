#include "output_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "file_io.h"
#include "stream_errors.h"
#include "unique_fd.h"

namespace quorvex {
namespace {

bool WriteBytes(int fd, const OutputBytes& bytes) {
    return WriteAllAt(fd, bytes.mark, 0) &&
           WriteAllAt(fd, bytes.body, static_cast<off_t>(bytes.mark.size()));
}

std::string FolderOf(const std::string& path) {
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

class TemporaryFile {
  public:
    explicit TemporaryFile(const std::string& path)
        : name_(FolderOf(path) + "/.quorvex-XXXXXX"), fd_(::mkostemp(name_.data(), O_CLOEXEC)) {
        if (!fd_.valid()) {
            name_.clear();
        }
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile() {
        if (!name_.empty()) {
            ::unlink(name_.c_str());
        }
    }

    bool valid() const { return fd_.valid(); }
    int fd() const { return fd_.get(); }
    bool Close() { return fd_.Close(); }
    // After this the file is no longer removed on destruction.
    bool RenameTo(const std::string& path) {
        if (::rename(name_.c_str(), path.c_str()) != 0) {
            return false;
        }
        name_.clear();
        return true;
    }

  private:
    std::string name_;
    UniqueFd fd_;
};

void TakeOwnership(int fd, const FileOwnership& ownership) {
    // Changing the owner succeeds only for a privileged user; the group only where the user
    // belongs to it. Either way the permission bits must follow.
    if (::fchown(fd, ownership.owner, ownership.group) != 0) {
        (void)::fchown(fd, static_cast<uid_t>(-1), ownership.group);
    }
    ::fchmod(fd, ownership.permissions);
}

// Rewrites the file itself, for a folder that takes no new file. No backup holds the old
// content then, so it is kept in memory and put back should the write fail halfway.
void WriteInPlace(const std::string& path, const OutputBytes& bytes) {
    UniqueFd file(::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY));
    struct stat status {};
    if (!file.valid() || ::fstat(file.get(), &status) != 0) {
        throw CreateError(path, errno);
    }
    std::string old_content(static_cast<std::size_t>(status.st_size), '\0');
    if (!ReadExactlyAt(file.get(), old_content.data(), old_content.size(), 0)) {
        throw WriteError();
    }
    // Reserve the space before the first byte is overwritten, so a full disk is found
    // while the old content is still whole.
    const auto new_size = static_cast<off_t>(bytes.size());
    if (new_size > 0 && ::fallocate(file.get(), FALLOC_FL_KEEP_SIZE, 0, new_size) != 0 &&
        errno != EOPNOTSUPP) {
        throw WriteError();
    }
    if (!WriteBytes(file.get(), bytes) || ::ftruncate(file.get(), new_size) != 0 ||
        ::fdatasync(file.get()) != 0) {
        WriteAllAt(file.get(), old_content, 0);
        (void)::ftruncate(file.get(), status.st_size);
        throw WriteError();
    }
    if (!file.Close()) {
        throw WriteError();
    }
}

}  // namespace

void WriteWithBackup(const std::string& path, const OutputBytes& bytes,
                     const FileOwnership& ownership) {
    TemporaryFile temporary(path);
    if (!temporary.valid()) {
        WriteInPlace(path, bytes);
        return;
    }
    TakeOwnership(temporary.fd(), ownership);
    // Allocating the blocks up front makes the write faster, and a full disk shows here.
    if (bytes.size() > 0 &&
        ::fallocate(temporary.fd(), 0, 0, static_cast<off_t>(bytes.size())) != 0 &&
        errno != EOPNOTSUPP) {
        throw WriteError();
    }
    if (!WriteBytes(temporary.fd(), bytes)) {
        throw WriteError();
    }
    const Backup backup = KeepBackup(path);
    if ((backup == Backup::None && ::fdatasync(temporary.fd()) != 0) || !temporary.Close()) {
        UndoBackup(path, backup);
        throw WriteError();
    }
    if (!temporary.RenameTo(path)) {
        const int error = errno;
        UndoBackup(path, backup);
        throw CreateError(path, error);
    }
}

}  // namespace quorvex
