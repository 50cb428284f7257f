#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "base/byte_buffer.h"
#include "base/piece_size.h"
#include "files/file_location.h"
#include "files/file_status.h"
#include "files/read_ahead.h"
#include "files/unique_fd.h"
#include "text/code_page.h"
#include "text/encoding.h"
#include "text/encoding_recognition.h"

namespace quorvex {

// How much of an unmarked file is read to tell UTF-8 from ANSI text before its conversion.
enum class Recognition : std::uint8_t {
    WholeFile,  // all of it, unless it shows itself as ANSI text earlier
    // The first piece; when that is UTF-8 with a non-ASCII byte, the file is taken as UTF-8
    // on trust, and the rest is checked as it is read (see TrustBroken).
    FirstPiece,
};

// Asked now and then while a file waits for its lock; false gives up the wait
// (EConversionStopped).
using KeepWaiting = std::function<bool()>;

// Whether opening a file takes its lock. A run that only reads (a search) leaves it: the
// lock orders writers, and an editor or a conversion holding it must not hold up a reader,
// which sees the file either as it was or as it is after its replacement.
enum class FileLock : std::uint8_t { Take, Leave };

// An open file whose byte-order mark has been recognised; its content (the bytes after the
// mark) is read piece by piece.
class SourceFile {
  public:
    SourceFile(FileLocation location, UniqueFd file, std::uint64_t size,
               std::uint64_t content_start);

    // What the byte-order-mark test (and the recognition of unmarked UTF-8) found.
    Encoding encoding;
    bool has_mark = false;
    // For unmarked content that was UTF-8 and ANSI text alike: the other reading was nearly
    // as likely (see UnmarkedVerdict).
    bool close_call = false;

    // The open file and its status as opened (after its lock was taken), so that its new
    // content can take over its owner, permissions and extended attributes, and so that a
    // change by someone else shows.
    int Descriptor() const { return file_.get(); }
    const struct stat& Status() const { return status_; }
    // Its attributes, as looked at with its status.
    const FileAttributes& Attributes() const { return attributes_; }
    // The folder and name it was opened under, where its new content goes.
    const FileLocation& Location() const { return location_; }

    // The number of content bytes, as the file's size promised when it was opened.
    std::uint64_t ContentSize() const { return end_ - content_start_; }
    // Content bytes read so far.
    std::uint64_t ContentRead() const { return handed_out_ - content_start_; }

    // Reads the next piece of at most `capacity` bytes into `piece`, placed as the bytes
    // stand in the file with room in front for the bytes a replacer carries (see
    // ReplacedOutput); false once the content has ended. Throws EReadError when the file
    // ends before its size or reading fails.
    bool Next(ByteBuffer& piece, std::size_t capacity = kPieceSize);

    // Reads `size` content bytes from `offset` (counted from the first content byte) into
    // `piece`, wherever the reading by Next() is: from the recent content where it holds
    // them, otherwise from the file again. Throws as Next() does.
    void ReadContentAt(std::uint64_t offset, std::size_t size, std::string& piece);
    // From now on the last `bytes` of content Next() hands out are kept for ReadContentAt,
    // and the recognition of unmarked UTF-8 keeps as much of what it reads for Next(), so
    // that a file that small is read once. Before RecogniseEncoding.
    void KeepRecent(std::size_t bytes) { keep_recent_ = bytes; }
    // True when ReadContentAt(offset, size) needs no read of the file.
    bool HoldsRecently(std::uint64_t offset, std::size_t size) const {
        return HoldsAt(content_start_ + offset, size);
    }
    // Content bytes ReadContentAt had to read from the file again.
    std::uint64_t ReadAgain() const { return read_again_; }

    // True once every content byte has been read.
    bool AtEnd() const { return handed_out_ == end_; }
    // For a file taken as UTF-8 on trust: true once the content read so far (all of it, at
    // the end) is no longer well-formed UTF-8. The file must then be read again as ANSI text.
    bool TrustBroken() const;

    // For a file whose trust broke: its content is read again from the start as ANSI text.
    void RestartAsAnsi();

  private:
    friend SourceFile OpenSourceFile(FileLocation, const KeepWaiting&, FileLock);
    friend void RecogniseEncoding(SourceFile&, const CodePage&, UnmarkedText, std::size_t,
                                  Recognition);

    // Goes back to the first content byte.
    void Rewind();
    // Keeps a copy of a piece handed out, for ReadContentAt.
    void Remember(const ByteBuffer& piece);
    bool HoldsAt(std::uint64_t at, std::size_t size) const;

    const CodePage* ansi_ = nullptr;
    FileLocation location_;
    UniqueFd file_;
    struct stat status_ {};
    FileAttributes attributes_;
    // Reads the next piece from the file, or takes it from the thread reading ahead.
    void ReadPiece(ByteBuffer& piece, std::size_t length);

    // Pieces the recognition of UTF-8 read, handed out first by Next().
    std::deque<ByteBuffer> held_;
    // For a large file on a machine with a core to spare, once its pieces are read in order.
    std::unique_ptr<ReadAhead> reader_;
    bool single_thread_ = false;  // once a reading thread could not be started
    bool on_trust_ = false;
    // Of the content handed out so far, on trust; on the reading thread where there is one.
    Utf8Validator trust_check_;
    std::uint64_t content_start_;
    std::uint64_t position_;    // of the next byte read from the file
    std::uint64_t handed_out_;  // of the next byte Next() hands out
    std::uint64_t end_;
    // The content last handed out, in order and without a gap, while keep_recent_ asks for it.
    struct RecentPiece {
        std::uint64_t at;
        ByteBuffer bytes;
    };
    std::deque<RecentPiece> recent_;
    std::size_t recent_bytes_ = 0;
    std::size_t keep_recent_ = 0;
    std::uint64_t read_again_ = 0;
};

// Opens the file at `location` without following a link, and takes its lock (see
// ReadSourceFile); when the file was replaced while this waited, the one now under its name
// is opened instead. `status` is the file's as opened, once locked. A file first opened that
// is not the one a walk saw under the name (FileLocation::Seen) is refused as changed, and
// a listed link as RefuseForeignLink says.
// With FileLock::Leave nothing is waited for, and the checks for a swapped file are the same.
// `attributes`, when given, gets the file's attributes as they were looked at with `status`.
UniqueFd OpenLockedFile(const FileLocation& location, struct stat& status,
                        const KeepWaiting& keep_waiting = {}, FileLock lock = FileLock::Take,
                        FileAttributes* attributes = nullptr);

// Opens a file and takes its lock, as ReadSourceFile does; what its content is, is not
// known until RecogniseEncoding.
SourceFile OpenSourceFile(const std::string& path, const KeepWaiting& keep_waiting = {});
// The same for a file whose folder is already open (a walk's, or a path resolved earlier).
SourceFile OpenSourceFile(FileLocation location, const KeepWaiting& keep_waiting = {},
                          FileLock lock = FileLock::Take);

// Recognises the encoding of a file OpenSourceFile opened, as ReadSourceFile does.
void RecogniseEncoding(SourceFile& source, const CodePage& ansi,
                       UnmarkedText unmarked = UnmarkedText::Detect,
                       std::size_t piece_size = kPieceSize,
                       Recognition recognition = Recognition::WholeFile);

// Opens a file and recognises its byte-order mark: FF FE is UTF-16LE, FE FF is UTF-16BE,
// EF BB BF is UTF-8. A file without a mark (files shorter than the mark included) is UTF-8
// with all its bytes when they are well-formed UTF-8 with at least one non-ASCII byte, and
// ANSI text in `ansi` otherwise, save that content valid in both goes to the likelier
// reading (UnmarkedRecognition); with `AssumeAnsi` it is always ANSI text. Throws
// EFOpenError when the file cannot be opened or is no regular file, and EReadError when
// reading fails or the file ends before its size.
// The file stays locked (flock) while it is open, so that two runs of the program convert
// it one after the other; the second then reads what the first wrote. While someone else
// holds the lock, `keep_waiting` is asked whether to go on waiting.
// The path is looked up once (see FileLocation). A file that turns into a symbolic link
// meanwhile is not followed: EWriteError says it was changed while it was converted.
// `piece_size` is how much the recognition of unmarked UTF-8 reads at a time.
SourceFile ReadSourceFile(const std::string& path, const CodePage& ansi,
                          UnmarkedText unmarked = UnmarkedText::Detect,
                          std::size_t piece_size = kPieceSize,
                          Recognition recognition = Recognition::WholeFile,
                          const KeepWaiting& keep_waiting = {});
SourceFile ReadSourceFile(FileLocation location, const CodePage& ansi,
                          UnmarkedText unmarked = UnmarkedText::Detect,
                          std::size_t piece_size = kPieceSize,
                          Recognition recognition = Recognition::WholeFile,
                          const KeepWaiting& keep_waiting = {});

}  // namespace quorvex
