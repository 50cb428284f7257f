#include "files/output_file.h"

#include <fcntl.h>
#include <linux/capability.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>
#include <system_error>
#include <vector>

#include "base/stream_errors.h"
#include "files/background_close.h"
#include "files/capabilities.h"
#include "files/file_io.h"
#include "files/file_metadata.h"
#include "files/file_status.h"
#include "files/leftovers.h"
#include "files/own_file_names.h"
#include "files/replaceable_entry.h"
#include "files/system_calls.h"
#include "files/unique_fd.h"

namespace quorvex {
namespace {

std::string TemporaryName() {
    static constexpr char kLetters[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    thread_local std::mt19937 generator{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kLetters - 2);
    std::string name = std::string(kTemporaryNamePrefix) + std::string(kTemporaryNameLetters, 'X');
    for (std::size_t i = name.size() - kTemporaryNameLetters; i < name.size(); ++i) {
        name[i] = kLetters[pick(generator)];
    }
    return name;
}

// What open() says of O_TMPFILE where the file system (or an old kernel) has no unnamed
// files.
bool HasNoUnnamedFiles(int error) {
    return error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
}

// What renameat2() says where the file system cannot exchange two names.
bool CannotExchange(int error) {
    return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP;
}

// Rethrows the failure in flight with the files this run made but could not remove named
// after its reason, so that the user can find them.
[[noreturn]] void RethrowNaming(const std::vector<std::string>& leftovers) {
    std::string tail;
    for (const std::string& leftover : leftovers) {
        tail += "; \"" + leftover + "\" could not be removed";
    }
    try {
        throw;
    } catch (const EFCreateError& error) {
        throw EFCreateError(error.what() + tail);
    } catch (const EWriteError& error) {
        throw EWriteError(error.what() + tail);
    }
}

// A file written to by someone else shows it in its size or times: an edit that keeps the
// size and sets the old modification time back (rsync --inplace does) still moves the
// status time.
bool ChangedSince(const struct stat& now, const struct stat& before) {
    return now.st_size != before.st_size || !SameTime(now.st_mtim, before.st_mtim) ||
           !SameTime(now.st_ctim, before.st_ctim);
}

// Whether the file's permission bits alone let the user write it, as faccessat(W_OK) would
// decide without being asked: the user (real and effective alike, as faccessat checks the
// real one) owns it and its owner may write. An ACL never narrows its owner's bits. What
// else faccessat refuses for such a file is refused all the same a step later: immutable
// (EPERM) by RefuseUnlessReplaceable, a read-only file system (EROFS) by the new file's
// creation, both before anything is made.
bool OwnerMayWrite(const struct stat& status) {
    const uid_t user = EffectiveUser();
    return user == RealUser() && user == status.st_uid && (status.st_mode & S_IWUSR) != 0;
}

// Freeing this much of a dropped file's pages takes about 10 ms here.
constexpr std::uint64_t kCloseInBackgroundFrom = 64 << 20;

}  // namespace

// The new content, written into a file of the target's folder that has no name until it is
// complete: a process killed halfway leaves nothing behind. File systems without unnamed
// files get a named one, removed again should the content not be put in place.
class OutputFile::TemporaryFile {
  public:
    // An unnamed file is made with the permission bits it will have (setuid, setgid and
    // sticky aside), so that it usually needs no fchmod later: nobody can open it before it
    // has a name, and it gets one only once its metadata is complete. A named one, which
    // others may open while it is written, lets only its owner in until then.
    TemporaryFile(const FileLocation& location, mode_t mode) : folder_(location.Folder()) {
        fd_ = UniqueFd(Sys().openat(folder_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode & 0777));
        if (!fd_.valid() && HasNoUnnamedFiles(errno)) {
            OpenNamed();
        }
        if (fd_.valid()) {
            Guard();
        }
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile() { Remove(); }

    bool valid() const { return fd_.valid(); }
    int fd() const { return fd_.get(); }
    const std::string& name() const { return name_; }

    // Gives the complete file a name in its folder, the step before it takes the target's.
    bool Name() {
        if (!name_.empty()) {
            return true;
        }
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::string name = TemporaryName();
            if (LinkUnderName(name)) {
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
    // The guard shares the open file: an unnamed file is freed only once both are closed.
    void CloseInBackground() {
        if (name_.empty()) {
            guard_.Close();
        }
        quorvex::CloseInBackground(std::move(fd_));
    }
    // Whatever the name holds now is no longer this run's to remove.
    void Release() {
        name_.clear();
        guard_.Close();
    }
    // False when the name could not be removed.
    bool Remove() {
        if (name_.empty()) {
            return true;
        }
        const bool removed = Sys().unlinkat(folder_, name_.c_str(), 0) == 0;
        if (removed) {
            Release();
        }
        return removed;
    }

  private:
    // The file is locked before it has a name, for as long as this run may need it, so that
    // a later run taking it for a leftover of a killed one (see RemoveLeftoversOnce) leaves
    // it alone. The lock is held through a descriptor of its own, a duplicate: the one
    // written through is closed before the names are exchanged (so that a file system that
    // reports write errors at close reports them in time), and a flock belongs to the open
    // file, which lives on in the duplicate. Where the file system takes no locks the file
    // goes unguarded.
    void Guard() {
        guard_ = UniqueFd(Sys().dup(fd_.get()));
        if (guard_.valid()) {
            Sys().flock(guard_.get(), LOCK_EX | LOCK_NB);
        }
    }

    // Linking the descriptor itself spares the look-up through /proc, but takes a privilege
    // that most users lack.
    bool LinkUnderName(const std::string& name) {
        if (HasEffectiveCapability(CAP_DAC_READ_SEARCH)) {
            return Sys().linkat(fd_.get(), "", folder_, name.c_str(), AT_EMPTY_PATH) == 0;
        }
        const std::string descriptor = "/proc/self/fd/" + std::to_string(fd_.get());
        return Sys().linkat(AT_FDCWD, descriptor.c_str(), folder_, name.c_str(),
                            AT_SYMLINK_FOLLOW) == 0;
    }

    void OpenNamed() {
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::string name = TemporaryName();
            fd_ = UniqueFd(Sys().openat(
                folder_, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
            if (fd_.valid()) {
                name_ = std::move(name);
                return;
            }
            if (errno != EEXIST) {
                return;
            }
        }
    }

    const int folder_;
    std::string name_;  // empty while the file has none
    UniqueFd fd_;
    UniqueFd guard_;  // holds the named file's lock
};

OutputFile::OutputFile(const std::string& path, const SourceFile& source, bool write_behind)
    : path_(path), location_(source.Location()), source_(source) {
    if (!OwnerMayWrite(source.Status()) &&
        Sys().faccessat(location_.Folder(), location_.Name().c_str(), W_OK, 0) != 0) {
        throw CreateError(path, errno);
    }
    RefuseUnlessReplaceable(location_, source.Attributes(), source.Status());
    RemoveLeftoversOnce(location_.Folder(), location_.PathOf(""));
    temporary_ = std::make_unique<TemporaryFile>(location_, source.Status().st_mode);
    if (!temporary_->valid()) {
        // The file is never rewritten in place: a failure halfway would lose it.
        throw CreateError(path, errno);
    }
    if (write_behind) {
        try {
            write_behind_ = std::make_unique<WriteBehind>(temporary_->fd(), 0);
        } catch (const std::system_error&) {
            // No thread to be had (a process limit): the content is written here.
        }
    }
}

// Content dropped halfway (a stop, a failure) is let go of in the background once it is
// large enough for freeing it to be noticed; a small file is closed at once.
OutputFile::~OutputFile() {
    if (!temporary_ || !temporary_->valid()) {
        return;  // closed once put in place
    }
    std::uint64_t written = written_;
    if (write_behind_) {
        written += write_behind_->Written();
        write_behind_.reset();  // its thread writes into the file until it ends
    }
    if (written >= kCloseInBackgroundFrom) {
        temporary_->CloseInBackground();
    }
}

void OutputFile::Reserve(std::uint64_t size) {
    if (size > 0 && Sys().fallocate(temporary_->fd(), 0, 0, static_cast<off_t>(size)) == 0) {
        reserved_ = size;
    }
}

void OutputFile::Take(ByteBuffer& buffer) {
    if (!write_behind_) {
        Write(buffer.view());
        buffer.clear();
        return;
    }
    if (!write_behind_->Push(buffer)) {
        throw WriteError(path_, write_behind_->Error());
    }
}

void OutputFile::Write(std::string_view bytes) {
    if (write_behind_) {
        ByteBuffer copy;
        copy.append(bytes);
        Take(copy);
        return;
    }
    if (!WriteAllAt(temporary_->fd(), bytes, static_cast<off_t>(written_))) {
        throw WriteError(path_, errno);
    }
    written_ += bytes.size();
}

void OutputFile::Commit() {
    Complete();
    // Whether the name still leads to this file is looked at last, before the exchange: a
    // backup made of another file meanwhile is taken back then.
    RefuseIfChanged(source_.Status());
    const Backup backup = KeepBackup(location_, source_.Descriptor(), source_.Status());
    try {
        PutInPlace(backup);
    } catch (...) {
        std::vector<std::string> leftovers;
        if (!temporary_->Remove()) {
            leftovers.push_back(location_.PathOf(temporary_->name()));
        }
        if (!UndoBackup(location_, backup)) {
            leftovers.push_back(location_.PathOf(location_.BackupName()));
        }
        if (!leftovers.empty()) {
            RethrowNaming(leftovers);
        }
        throw;
    }
}

void OutputFile::Complete() {
    if (complete_) {
        return;
    }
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
    complete_ = true;
}

// Everything slow (the flush, naming the new file) comes before the last look at the old
// one, so that what someone else does meanwhile is seen. The new content goes in by
// exchanging names with the old file; if what came out is not the file that was read, or
// it was changed, they are exchanged back.
void OutputFile::PutInPlace(Backup backup) {
    // Taken right after the backup: a backup link moved the status time, and nothing else
    // may have since the last look before it.
    const struct stat settled = StatusOfSource();
    const bool linked = backup == Backup::Linked;
    if (settled.st_size != source_.Status().st_size ||
        !SameTime(settled.st_mtim, source_.Status().st_mtim) ||
        (!linked && !SameTime(settled.st_ctim, source_.Status().st_ctim))) {
        throw ChangedError(path_);
    }
    // Without a new backup, the new content reaches the disk before it replaces the only
    // copy of the old one.
    if (backup == Backup::None && Sys().fdatasync(temporary_->fd()) != 0) {
        throw WriteError(path_, errno);
    }
    if (!temporary_->Name()) {
        throw CreateError(path_, errno);
    }
    if (!temporary_->Close()) {
        throw WriteError(path_, errno);
    }
    RefuseUnlessStillUnderName(settled);
    if (Exchange()) {
        KeepOrExchangeBack(settled);
    }
}

// Gives the new file the name; true when the old file now stands under the temporary name
// (an exchange), false when it is gone (a plain rename, where there is no exchange).
bool OutputFile::Exchange() {
    const int folder = location_.Folder();
    const char* name = location_.Name().c_str();
    const char* temporary = temporary_->name().c_str();
    if (Sys().renameat2(folder, temporary, folder, name, RENAME_EXCHANGE) == 0) {
        return true;
    }
    if (!CannotExchange(errno)) {
        throw CreateError(path_, errno);
    }
    // The last look is all there is: a few microseconds before the rename.
    if (Sys().renameat2(folder, temporary, folder, name, 0) != 0) {
        throw CreateError(path_, errno);
    }
    temporary_->Release();
    return false;
}

// The temporary name holds what had the file's name until the exchange: if it is the file
// that was read, unchanged since `settled`, it goes; otherwise the names are exchanged back.
// Nothing may throw before it is settled which of the two keeps the name.
void OutputFile::KeepOrExchangeBack(const struct stat& settled) {
    const int folder = location_.Folder();
    const std::string temporary = temporary_->name();
    // What stands under the temporary name, when it is the file that was read, is its
    // status too: one look says whose it is and whether it changed.
    struct stat moved_out {};
    const bool ours =
        Sys().fstatat(folder, temporary.c_str(), &moved_out, AT_SYMLINK_NOFOLLOW) == 0 &&
        SameFile(moved_out, source_.Status());
    const bool unchanged = ours && moved_out.st_size == settled.st_size &&
                           SameTime(moved_out.st_mtim, settled.st_mtim);
    if (ours && unchanged && temporary_->Remove()) {
        return;
    }
    const int error = errno;
    if (Sys().renameat2(folder, temporary.c_str(), folder, location_.Name().c_str(),
                        RENAME_EXCHANGE) != 0) {
        // The other writer's file stays, for them to find, under a name that no later run
        // takes for a leftover of its own (see RemoveLeftoversOnce).
        temporary_->Release();
        throw EWriteError(std::string(ChangedError(path_).what()) + "; what they wrote is in \"" +
                          location_.PathOf(KeepUnderOwnName(temporary)) + "\"");
    }
    if (ours && unchanged) {
        throw WriteError(path_, error);  // the old file's temporary name could not go
    }
    throw ChangedError(path_);
}

// NAME.edited-XXXXXX for what another writer left under the temporary name `temporary`;
// where that cannot be had, the temporary name.
std::string OutputFile::KeepUnderOwnName(const std::string& temporary) const {
    const int folder = location_.Folder();
    for (int attempt = 0; attempt < 10; ++attempt) {
        const std::string kept =
            location_.Name() + ".edited-" + TemporaryName().substr(kTemporaryNamePrefix.size());
        if (Sys().renameat2(folder, temporary.c_str(), folder, kept.c_str(), RENAME_NOREPLACE) ==
            0) {
            return kept;
        }
        if (errno != EEXIST) {
            break;
        }
    }
    return temporary;
}

struct stat OutputFile::StatusOfSource() const {
    struct stat now {};
    if (Sys().fstat(source_.Descriptor(), &now) != 0) {
        throw WriteError(path_, errno);
    }
    return now;
}

// A file written to by someone else while it was converted keeps what they wrote: the new
// content, made from what was read before, does not replace it.
void OutputFile::RefuseIfChanged(const struct stat& before) const {
    if (ChangedSince(StatusOfSource(), before)) {
        throw ChangedError(path_);
    }
}

// The last look before the exchange, in one call: the name must still lead to the file
// that was read (an editor saves by renaming a new file over the old one), and that file
// must be as it was at `before`. When the name leads to it, what the name shows is the
// file's own status, the same as its descriptor would show.
void OutputFile::RefuseUnlessStillUnderName(const struct stat& before) const {
    struct stat now {};
    if (Sys().fstatat(location_.Folder(), location_.Name().c_str(), &now, AT_SYMLINK_NOFOLLOW) !=
        0) {
        if (errno == ENOENT) {
            throw ChangedError(path_);
        }
        throw WriteError(path_, errno);
    }
    if (!SameFile(now, source_.Status()) || ChangedSince(now, before)) {
        throw ChangedError(path_);
    }
}

}  // namespace quorvex
