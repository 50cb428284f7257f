#include "output_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "stream_errors.h"
#include "unique_fd.h"

namespace quorvex {
namespace {

bool WriteAllAt(int fd, std::string_view data, off_t offset) {
    std::size_t done = 0;
    while (done < data.size()) {
        ssize_t put =
            ::pwrite(fd, data.data() + done, data.size() - done, offset + static_cast<off_t>(done));
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(put);
    }
    return true;
}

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

void WriteInPlace(const std::string& path, const OutputBytes& bytes, const FileOwnership& ownership,
                  bool durable) {
    UniqueFd file(
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY, ownership.permissions));
    if (!file.valid()) {
        throw CreateError(path, errno);
    }
    // Reserve the space before the first byte is overwritten, so a full disk is found
    // while the old content is still whole.
    const auto new_size = static_cast<off_t>(bytes.size());
    if (new_size > 0 && ::fallocate(file.get(), FALLOC_FL_KEEP_SIZE, 0, new_size) != 0 &&
        errno != EOPNOTSUPP) {
        throw WriteError();
    }
    if (!WriteBytes(file.get(), bytes) || ::ftruncate(file.get(), new_size) != 0 ||
        (durable && ::fdatasync(file.get()) != 0) || !file.Close()) {
        throw WriteError();
    }
}

}  // namespace

void WriteOutputFile(const std::string& path, const OutputBytes& bytes,
                     const FileOwnership& ownership, bool durable) {
    TemporaryFile temporary(path);
    if (!temporary.valid()) {
        WriteInPlace(path, bytes, ownership, durable);
        return;
    }
    TakeOwnership(temporary.fd(), ownership);
    // Allocating the blocks up front makes the write faster, and a full disk shows here.
    if (bytes.size() > 0 &&
        ::fallocate(temporary.fd(), 0, 0, static_cast<off_t>(bytes.size())) != 0 &&
        errno != EOPNOTSUPP) {
        throw WriteError();
    }
    if (!WriteBytes(temporary.fd(), bytes) || (durable && ::fdatasync(temporary.fd()) != 0) ||
        !temporary.Close()) {
        throw WriteError();
    }
    if (!temporary.RenameTo(path)) {
        throw CreateError(path, errno);
    }
}

}  // namespace quorvex
