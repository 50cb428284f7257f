#include "output_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "file_io.h"
#include "file_metadata.h"
#include "stream_errors.h"
#include "unique_fd.h"

namespace quorvex {
namespace {

std::string FolderOf(const std::string& path) {
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

// A listed symbolic link stays a link: the file it leads to gets the new content and its
// backup beside itself.
std::string FileBehind(const std::string& path) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) {
        return path;
    }
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (resolved == nullptr) {
        return path;
    }
    std::string target(resolved);
    std::free(resolved);
    return target;
}

}  // namespace

class OutputFile::TemporaryFile {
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

OutputFile::OutputFile(const std::string& path, const SourceFile& source, bool write_behind)
    : path_(path),
      target_(FileBehind(path)),
      source_fd_(source.Descriptor()),
      source_status_(source.Status()) {
    if (::access(path.c_str(), W_OK) != 0) {
        throw CreateError(path, errno);
    }
    temporary_ = std::make_unique<TemporaryFile>(target_);
    if (!temporary_->valid()) {
        // The file is never rewritten in place: a failure halfway would lose it.
        throw CreateError(path, errno);
    }
    if (write_behind) {
        write_behind_ = std::make_unique<WriteBehind>(temporary_->fd(), 0);
    }
}

OutputFile::~OutputFile() = default;

void OutputFile::Reserve(std::uint64_t size) {
    if (size > 0 && ::fallocate(temporary_->fd(), 0, 0, static_cast<off_t>(size)) == 0) {
        reserved_ = size;
    }
}

void OutputFile::Take(std::string& buffer) {
    if (!write_behind_) {
        Write(buffer);
        buffer.clear();
        return;
    }
    if (!write_behind_->Push(buffer)) {
        throw WriteError(path_, write_behind_->Error());
    }
}

void OutputFile::Write(std::string_view bytes) {
    if (write_behind_) {
        std::string copy(bytes);
        Take(copy);
        return;
    }
    if (!WriteAllAt(temporary_->fd(), bytes, static_cast<off_t>(written_))) {
        throw WriteError(path_, errno);
    }
    written_ += bytes.size();
}

void OutputFile::Commit() {
    if (write_behind_) {
        const bool written = write_behind_->Drain();
        const int error = write_behind_->Error();
        written_ += write_behind_->Written();
        write_behind_.reset();
        if (!written) {
            throw WriteError(path_, error);
        }
    }
    if (written_ < reserved_ && ::ftruncate(temporary_->fd(), static_cast<off_t>(written_)) != 0) {
        throw WriteError(path_, errno);
    }
    // Only now: writing to the file would clear setuid, setgid and file capabilities.
    CopyMetadata(source_fd_, source_status_, temporary_->fd(), path_);
    const Backup backup = KeepBackup(target_);
    if ((backup == Backup::None && ::fdatasync(temporary_->fd()) != 0) || !temporary_->Close()) {
        const int error = errno;
        UndoBackup(target_, backup);
        throw WriteError(path_, error);
    }
    if (!temporary_->RenameTo(target_)) {
        const int error = errno;
        UndoBackup(target_, backup);
        throw CreateError(path_, error);
    }
}

}  // namespace quorvex
