#include "files/source_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <thread>

#include "base/stream_errors.h"
#include "files/file_io.h"
#include "text/encoding_recognition.h"
#include "text/reading_scores.h"

namespace quorvex {
namespace {

// Room for the bytes a replacer carries from one piece into the next (fewer than its
// longest search text), so that they can go in front of the piece.
constexpr std::size_t kRoomBeforePiece = ByteBuffer::kPage;

// The file's first piece, from its first byte: one read gives its byte-order mark and its
// first content, which is `first` from the mark on (at most `piece_size` bytes), placed as
// its bytes stand in the file.
ByteOrderMark ReadFirstPiece(const std::string& path, int fd, std::uint64_t file_size,
                             std::size_t piece_size, ByteBuffer& first) {
    constexpr std::size_t kLongestMark = 3;
    const auto length = static_cast<std::size_t>(
        std::min<std::uint64_t>(file_size, std::max(piece_size, kLongestMark)));
    if (length == 0) {
        return ByteOrderMarkAt({});
    }
    first.Place(0, kRoomBeforePiece);
    first.resize(length);
    if (!ReadExactlyAt(fd, first.data(), length, 0)) {
        throw ReadError(path, errno);
    }
    const ByteOrderMark mark = ByteOrderMarkAt(first.view().substr(0, kLongestMark));
    first.Bound(first.data() + mark.length,
                first.data() + std::min(length, mark.length + piece_size));
    return mark;
}

// Non-blocking so that a FIFO cannot hang the open; only regular files are read. A name
// that is a symbolic link now was no link when the path was looked up: someone put it there
// since, and following it could lead anywhere.
UniqueFd OpenRegularFile(const FileLocation& location) {
    UniqueFd file(Sys().openat(location.Folder(), location.Name().c_str(),
                               O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW, 0));
    if (!file.valid()) {
        if (errno == ELOOP) {
            throw ChangedError(location.Listed());
        }
        throw OpenError(location.Listed(), errno);
    }
    return file;
}

// The status as stat() gives it, from statx(), which tells the file's attributes as well.
void ToStat(const struct statx& from, struct stat& to) {
    to = {};
    to.st_dev = makedev(from.stx_dev_major, from.stx_dev_minor);
    to.st_ino = static_cast<ino_t>(from.stx_ino);
    to.st_mode = from.stx_mode;
    to.st_nlink = from.stx_nlink;
    to.st_uid = from.stx_uid;
    to.st_gid = from.stx_gid;
    to.st_rdev = makedev(from.stx_rdev_major, from.stx_rdev_minor);
    to.st_size = static_cast<off_t>(from.stx_size);
    to.st_blksize = static_cast<blksize_t>(from.stx_blksize);
    to.st_blocks = static_cast<blkcnt_t>(from.stx_blocks);
    to.st_atim = {from.stx_atime.tv_sec, from.stx_atime.tv_nsec};
    to.st_mtim = {from.stx_mtime.tv_sec, from.stx_mtime.tv_nsec};
    to.st_ctim = {from.stx_ctime.tv_sec, from.stx_ctime.tv_nsec};
}

// One look gives the file's status and its attributes (see FileAttributes).
void RequireRegularFile(const std::string& path, int fd, struct stat& status,
                        FileAttributes* attributes) {
    struct statx looked {};
    if (Sys().statx(fd, "", AT_EMPTY_PATH, STATX_BASIC_STATS, &looked) != 0) {
        throw OpenError(path, errno);
    }
    ToStat(looked, status);
    if (attributes != nullptr) {
        *attributes = {looked.stx_attributes, looked.stx_attributes_mask};
    }
    if (S_ISDIR(status.st_mode)) {
        throw OpenError(path, EISDIR);
    }
    if (!S_ISREG(status.st_mode)) {
        throw OpenError(path, "Not a regular file");
    }
}

// Waits between two tries for a lock someone else holds: short at first, for another run
// of a small file, then longer, never so long that a stop goes unnoticed.
void PauseBeforeRetry(int attempt) {
    const long milliseconds = attempt < 6 ? 1L << attempt : 50;
    struct timespec pause {
        0, milliseconds * 1000 * 1000
    };
    ::nanosleep(&pause, nullptr);
}

// Another run of the program converting the same file holds its lock until the file is
// replaced; this one then goes on with the new file. The lock is tried rather than waited
// for, so that a stop is not held up by whoever holds it. Where the file system refuses the
// lock (some network file systems, for a file open only for reading) the file is converted
// unlocked: the checks for changes before it is replaced still guard it.
void LockFile(int fd, const KeepWaiting& keep_waiting) {
    for (int attempt = 0; Sys().flock(fd, LOCK_EX | LOCK_NB) != 0; ++attempt) {
        if (errno != EWOULDBLOCK && errno != EINTR) {
            return;
        }
        if (keep_waiting && !keep_waiting()) {
            throw EConversionStopped();
        }
        PauseBeforeRetry(attempt);
    }
}

// Whether the file's name still leads to the file that was opened. A symbolic link there
// now is a change: it is never followed.
bool StillUnder(const FileLocation& location, const struct stat& opened) {
    struct stat now {};
    if (Sys().fstatat(location.Folder(), location.Name().c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0) {
        throw OpenError(location.Listed(), errno);
    }
    if (S_ISLNK(now.st_mode)) {
        throw ChangedError(location.Listed());
    }
    return now.st_dev == opened.st_dev && now.st_ino == opened.st_ino;
}

// A walk's file is the one the walk looked at, or someone swapped it since: what the walk
// decided about it (its kind, that its folder is one the run may enter) holds for that file
// only.
void RefuseOtherThanSeen(const FileLocation& location, const struct stat& opened) {
    if (location.Seen() && *location.Seen() != FileIdentity{opened.st_dev, opened.st_ino}) {
        throw ChangedError(location.Listed());
    }
}

enum class Reading { Ansi, Utf8, Utf8OnTrust };

// Whether the content reads as UTF-8: a pass that stops at the first byte that cannot be
// UTF-8, which in GBK text is its first Chinese character; with `trust`, also once what it
// read is UTF-8 with a non-ASCII byte and nothing more could change its verdict (a file
// that reads both ways is scored on its first MiB, however it is cut into pieces). The
// pieces read are kept in `held`, in order, the first always and the others while they
// fit in `hold_bytes`; `all_held` says whether every piece read was kept.
Reading ReadingOf(SourceFile& probe, std::size_t piece_size, bool trust,
                  UnmarkedRecognition& recognition, std::deque<ByteBuffer>& held,
                  std::size_t hold_bytes, bool& all_held, bool& close_call) {
    std::size_t held_bytes = 0;
    all_held = true;
    // On trust, what is read before the verdict is held whole, so that the check of the rest
    // goes on where the reading stops; the verdict takes no more than the scored bytes.
    if (trust) {
        hold_bytes = std::max(hold_bytes, ReadingScores::kScoredBytes + piece_size);
    }
    for (ByteBuffer piece; probe.Next(piece, piece_size);) {
        const bool utf8 = recognition.Feed(piece.view());
        if (all_held && (held.empty() || held_bytes + piece.size() <= hold_bytes)) {
            held_bytes += piece.size();
            held.push_back(std::move(piece));
            piece = ByteBuffer();
        } else {
            all_held = false;
        }
        if (!utf8) {
            return Reading::Ansi;
        }
        if (trust && all_held && recognition.Utf8SoFar() && !probe.AtEnd() &&
            !recognition.VerdictMayChange()) {
            const UnmarkedVerdict verdict = recognition.VerdictSoFar();
            close_call = verdict.close_call;
            return verdict.kind == ekUtf8 ? Reading::Utf8OnTrust : Reading::Ansi;
        }
    }
    const UnmarkedVerdict verdict = recognition.Verdict();
    close_call = verdict.close_call;
    return verdict.kind == ekUtf8 ? Reading::Utf8 : Reading::Ansi;
}

}  // namespace

UniqueFd OpenLockedFile(const FileLocation& location, struct stat& status,
                        const KeepWaiting& keep_waiting, FileLock lock,
                        FileAttributes* attributes) {
    for (bool first = true;; first = false) {
        UniqueFd file = OpenRegularFile(location);
        if (lock == FileLock::Take) {
            LockFile(file.get(), keep_waiting);
        }
        RequireRegularFile(location.Listed(), file.get(), status, attributes);
        if (first) {
            RefuseOtherThanSeen(location, status);
        }
        RefuseForeignLink(location, status.st_uid);
        if (StillUnder(location, status)) {
            return file;
        }
    }
}

SourceFile::SourceFile(FileLocation location, UniqueFd file, std::uint64_t size,
                       std::uint64_t content_start)
    : location_(std::move(location)),
      file_(std::move(file)),
      content_start_(content_start),
      position_(content_start),
      handed_out_(content_start),
      end_(size) {}

void SourceFile::Rewind() {
    reader_.reset();
    held_.clear();
    recent_.clear();
    recent_bytes_ = 0;
    position_ = content_start_;
    handed_out_ = content_start_;
}

bool SourceFile::TrustBroken() const {
    return on_trust_ && (trust_check_.Broken() || (AtEnd() && !trust_check_.Finish()));
}

bool SourceFile::Next(ByteBuffer& piece, std::size_t capacity) {
    if (!held_.empty() && held_.front().size() > capacity) {
        // Too large for this caller: read again in pieces it can take.
        Rewind();
        trust_check_ = Utf8Validator();
    }
    if (!held_.empty()) {
        // Its bytes were seen by the recognition, and by the check on trust.
        piece.swap(held_.front());
        held_.pop_front();
    } else {
        const std::size_t length =
            static_cast<std::size_t>(std::min<std::uint64_t>(capacity, end_ - position_));
        if (length == 0) {
            piece.clear();
            return false;
        }
        ReadPiece(piece, length);
        position_ += length;
    }
    Remember(piece);
    handed_out_ += piece.size();
    return true;
}

void SourceFile::Remember(const ByteBuffer& piece) {
    if (keep_recent_ == 0) {
        return;
    }
    ByteBuffer copy;
    // The oldest piece goes once the others hold as much as is to be kept.
    while (!recent_.empty() && recent_bytes_ - recent_.front().bytes.size() >= keep_recent_) {
        recent_bytes_ -= recent_.front().bytes.size();
        copy.swap(recent_.front().bytes);
        recent_.pop_front();
    }
    copy.clear();
    copy.append(piece.view());
    recent_bytes_ += piece.size();
    recent_.push_back({handed_out_, std::move(copy)});
}

bool SourceFile::HoldsAt(std::uint64_t at, std::size_t size) const {
    return !recent_.empty() && recent_.front().at <= at &&
           at + size <= recent_.back().at + recent_.back().bytes.size();
}

// Reading ahead pays off as writing behind does (see ExportedOutput): for a file of several
// pieces on a machine with more than one core. It starts with the second piece, so that
// the recognition of UTF-8, which often reads the first piece only and then starts again,
// reads nothing in vain. Content taken as UTF-8 on trust is checked there too.
void SourceFile::ReadPiece(ByteBuffer& piece, std::size_t length) {
    static const bool several_cores = std::thread::hardware_concurrency() > 1;
    if (reader_ && ((reader_->PieceSize() != length && position_ + length != end_) ||
                    reader_->ChecksUtf8() != on_trust_)) {
        // A caller asking for pieces of another size, or a reader started before the
        // recognition took the content on trust: it starts again where the caller is.
        reader_.reset();
    }
    if (!reader_ && several_cores && !single_thread_ && position_ > content_start_ &&
        end_ - position_ > 2 * std::uint64_t{length}) {
        try {
            reader_ =
                std::make_unique<ReadAhead>(file_.get(), position_, end_, length, kRoomBeforePiece,
                                            on_trust_ ? std::optional(trust_check_) : std::nullopt);
        } catch (const std::system_error&) {
            single_thread_ = true;  // no thread to be had (a process limit): read here
        }
    }
    if (reader_) {
        int error = 0;
        if (!reader_->Next(piece, error)) {
            throw ReadError(location_.Listed(), error);
        }
        if (on_trust_) {
            trust_check_ = reader_->Utf8CheckSoFar();
        }
        return;
    }
    piece.Place(position_, kRoomBeforePiece);
    piece.resize(length);
    if (!ReadExactlyAt(file_.get(), piece.data(), length, static_cast<off_t>(position_))) {
        throw ReadError(location_.Listed(), errno);
    }
    if (on_trust_) {
        trust_check_.Feed(piece.view());
    }
}

void SourceFile::ReadContentAt(std::uint64_t offset, std::size_t size, std::string& piece) {
    const std::uint64_t at = content_start_ + offset;
    piece.resize(size);
    if (HoldsAt(at, size)) {
        std::size_t done = 0;
        for (const RecentPiece& recent : recent_) {
            const std::uint64_t end = recent.at + recent.bytes.size();
            if (end <= at + done || done == size) {
                continue;
            }
            const auto from = static_cast<std::size_t>(at + done - recent.at);
            const std::size_t length = std::min(size - done, recent.bytes.size() - from);
            std::memcpy(piece.data() + done, recent.bytes.data() + from, length);
            done += length;
        }
        return;
    }
    read_again_ += size;
    if (size > 0 && !ReadExactlyAt(file_.get(), piece.data(), size, static_cast<off_t>(at))) {
        throw ReadError(location_.Listed(), errno);
    }
}

void SourceFile::RestartAsAnsi() {
    encoding = Encoding::Ansi(*ansi_);
    close_call = false;
    on_trust_ = false;
    Rewind();
}

SourceFile OpenSourceFile(const std::string& path, const KeepWaiting& keep_waiting) {
    return OpenSourceFile(FileLocation::Resolve(path), keep_waiting);
}

SourceFile OpenSourceFile(FileLocation location, const KeepWaiting& keep_waiting, FileLock lock) {
    struct stat status {};
    FileAttributes attributes;
    UniqueFd file = OpenLockedFile(location, status, keep_waiting, lock, &attributes);
    SourceFile source(std::move(location), std::move(file),
                      static_cast<std::uint64_t>(status.st_size), 0);
    source.status_ = status;
    source.attributes_ = attributes;
    return source;
}

void RecogniseEncoding(SourceFile& source, const CodePage& ansi, UnmarkedText unmarked,
                       std::size_t piece_size, Recognition recognition) {
    source.reader_.reset();
    source.held_.clear();
    ByteBuffer first;
    const ByteOrderMark mark = ReadFirstPiece(source.location_.Listed(), source.Descriptor(),
                                              source.end_, piece_size, first);
    source.content_start_ = mark.length;
    source.position_ = mark.length + first.size();
    source.handed_out_ = mark.length;
    if (!first.empty()) {
        source.held_.push_back(std::move(first));
    }
    source.ansi_ = &ansi;
    source.encoding = Encoding::Of(mark.kind, ansi);
    source.has_mark = mark.length > 0;
    source.close_call = false;
    if (source.has_mark || unmarked == UnmarkedText::AssumeAnsi) {
        return;
    }
    std::deque<ByteBuffer> held;
    bool all_held = true;
    UnmarkedRecognition reading_check(unmarked, &ansi);
    const Reading reading =
        ReadingOf(source, piece_size, recognition == Recognition::FirstPiece, reading_check, held,
                  source.keep_recent_, all_held, source.close_call);
    source.trust_check_ = reading_check.Utf8Check();
    source.encoding = reading == Reading::Ansi ? Encoding::Ansi(ansi) : Encoding::Utf8();
    source.on_trust_ = reading == Reading::Utf8OnTrust;
    // What was read need not be read again: the pieces held are handed out first, and when
    // they are all that was read, the reading (ahead, perhaps) goes on where it is.
    if (all_held) {
        source.handed_out_ = source.content_start_;
        source.recent_.clear();
        source.recent_bytes_ = 0;
    } else {
        source.Rewind();
        for (const ByteBuffer& piece : held) {
            source.position_ += piece.size();
        }
    }
    source.held_ = std::move(held);
}

SourceFile ReadSourceFile(const std::string& path, const CodePage& ansi, UnmarkedText unmarked,
                          std::size_t piece_size, Recognition recognition,
                          const KeepWaiting& keep_waiting) {
    return ReadSourceFile(FileLocation::Resolve(path), ansi, unmarked, piece_size, recognition,
                          keep_waiting);
}

SourceFile ReadSourceFile(FileLocation location, const CodePage& ansi, UnmarkedText unmarked,
                          std::size_t piece_size, Recognition recognition,
                          const KeepWaiting& keep_waiting) {
    SourceFile source = OpenSourceFile(std::move(location), keep_waiting);
    RecogniseEncoding(source, ansi, unmarked, piece_size, recognition);
    return source;
}

}  // namespace quorvex
