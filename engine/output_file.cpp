#include "output_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <random>

#include "file_io.h"
#include "file_metadata.h"
#include "stream_errors.h"
#include "system_calls.h"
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

// The new content, written into a file of the target's folder that has no name until it is
// complete: a process killed halfway leaves nothing behind. File systems without unnamed
// files get a named one, removed again should the content not be put in place.
class OutputFile::TemporaryFile {
  public:
    explicit TemporaryFile(const std::string& target) : folder_(FolderOf(target)) {
        fd_ = UniqueFd(Sys().open(folder_.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
        if (!fd_.valid() && HasNoUnnamedFiles(errno)) {
            std::string name = folder_ + "/.quorvex-XXXXXX";
            fd_ = UniqueFd(Sys().mkostemp(name.data(), O_CLOEXEC));
            if (fd_.valid()) {
                name_ = std::move(name);
            }
        }
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile() {
        if (!name_.empty()) {
            Sys().unlink(name_.c_str());
        }
    }

    bool valid() const { return fd_.valid(); }
    int fd() const { return fd_.get(); }

    // Gives the complete file a name in its folder, the one step before it replaces the
    // target.
    bool Name() {
        if (!name_.empty()) {
            return true;
        }
        const std::string descriptor = "/proc/self/fd/" + std::to_string(fd_.get());
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::string name = folder_ + "/.quorvex-" + RandomSuffix();
            if (Sys().linkat(AT_FDCWD, descriptor.c_str(), AT_FDCWD, name.c_str(),
                             AT_SYMLINK_FOLLOW) == 0) {
                name_ = std::move(name);
                return true;
            }
            if (errno != EEXIST) {
                return false;
            }
        }
        return false;
    }
    bool Close() { return fd_.Close(); }
    // After this the file is no longer removed on destruction.
    bool RenameTo(const std::string& path) {
        if (Sys().rename(name_.c_str(), path.c_str()) != 0) {
            return false;
        }
        name_.clear();
        return true;
    }

  private:
    // What open() says of O_TMPFILE where the file system (or an old kernel) has no
    // unnamed files.
    static bool HasNoUnnamedFiles(int error) {
        return error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
    }
    static std::string RandomSuffix() {
        static constexpr char kLetters[] =
            "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
        thread_local std::mt19937 generator{std::random_device{}()};
        std::uniform_int_distribution<std::size_t> pick(0, sizeof kLetters - 2);
        std::string suffix(6, ' ');
        for (char& letter : suffix) {
            letter = kLetters[pick(generator)];
        }
        return suffix;
    }

    std::string folder_;
    std::string name_;  // empty while the file has none
    UniqueFd fd_;
};

OutputFile::OutputFile(const std::string& path, const SourceFile& source, bool write_behind)
    : path_(path), target_(FileBehind(path)), source_(source) {
    if (Sys().access(path.c_str(), W_OK) != 0) {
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
    if (size > 0 && Sys().fallocate(temporary_->fd(), 0, 0, static_cast<off_t>(size)) == 0) {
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
    FinishWriting();
    RefuseIfChanged(true);
    const Backup backup = KeepBackup(target_);
    try {
        PutInPlace(backup);
    } catch (...) {
        UndoBackup(target_, backup);
        throw;
    }
}

void OutputFile::FinishWriting() {
    if (write_behind_) {
        const bool written = write_behind_->Drain();
        const int error = write_behind_->Error();
        written_ += write_behind_->Written();
        write_behind_.reset();
        if (!written) {
            throw WriteError(path_, error);
        }
    }
    if (written_ < reserved_ &&
        Sys().ftruncate(temporary_->fd(), static_cast<off_t>(written_)) != 0) {
        throw WriteError(path_, errno);
    }
    // Only now: writing to the file would clear setuid, setgid and file capabilities.
    CopyMetadata(source_.Descriptor(), source_.Status(), temporary_->fd(), path_);
}

// Without a backup the new content reaches the disk before it replaces the only copy of
// the old one.
void OutputFile::PutInPlace(Backup backup) {
    if (backup == Backup::None && Sys().fdatasync(temporary_->fd()) != 0) {
        throw WriteError(path_, errno);
    }
    // Checked once more, as late as can be: what was written to the file since went only
    // to the old file, which the backup keeps.
    RefuseIfChanged(false);
    // From here to the rename the new content has a name of its own: a process killed in
    // that moment leaves it beside the untouched file.
    if (!temporary_->Name()) {
        throw CreateError(path_, errno);
    }
    if (!temporary_->Close()) {
        throw WriteError(path_, errno);
    }
    if (!temporary_->RenameTo(target_)) {
        throw CreateError(path_, errno);
    }
}

// A file written to (or replaced) by someone else while it was converted keeps what they
// wrote: the new content, made from what was read before, does not replace it.
void OutputFile::RefuseIfChanged(bool check_path) const {
    const struct stat& opened = source_.Status();
    struct stat now {};
    if (Sys().fstat(source_.Descriptor(), &now) != 0) {
        throw WriteError(path_, errno);
    }
    bool changed = now.st_size != opened.st_size || now.st_mtim.tv_sec != opened.st_mtim.tv_sec ||
                   now.st_mtim.tv_nsec != opened.st_mtim.tv_nsec;
    if (check_path && !changed) {
        if (Sys().stat(target_.c_str(), &now) != 0) {
            throw WriteError(path_, errno);
        }
        changed = now.st_dev != opened.st_dev || now.st_ino != opened.st_ino;
    }
    if (changed) {
        throw WriteError(path_, "The file was changed while it was converted");
    }
}

}  // namespace quorvex
