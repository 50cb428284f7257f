#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/byte_buffer.h"
#include "files/backup.h"
#include "files/source_file.h"
#include "files/write_behind.h"

namespace quorvex {

// The new content of a file, written piece by piece and put in place once complete. The
// pieces go to a temporary file in the file's folder that has no name yet; once complete it
// takes the old file's owner, permission bits and extended attributes (its ACL among them).
// On Commit the old file gets its backup name (unless that name is taken), the new file a
// name of its own, and the two exchange names in one step, so the name always holds either
// the old or the new content. Only then is the old file, moved out of the way, checked
// once more: if it is not the file that was read, or was changed, the two are exchanged
// back and the other writer's file keeps the name. Without a backup the new content
// reaches the disk before it replaces the only copy of the old one. Dropped before Commit,
// it leaves the file as it was. A file is never rewritten in place. Every step is made
// relative to the folder the file was opened in (see FileLocation).
//
// Errors: EFCreateError when the file may not be written or its name cannot be replaced (a
// sticky folder of someone else's, an append-only or immutable file or folder), its folder
// takes no temporary file or the file cannot get its backup (naming the backup then);
// EWriteError when writing fails or is short (disk full, quota, I/O error), when the new
// file cannot take the old one's permission bits or extended attributes, or when the file
// was written to or replaced by someone else since it was opened (it is left as they made
// it). Messages name the path, never the temporary file, and name any file of this run's
// that could not be removed again.
class OutputFile {
  public:
    // `write_behind`: write on a thread of its own while the caller prepares the next piece.
    // `source`, the file as it was read, must stay open until Commit, which gives its
    // metadata to the new file and checks it for changes.
    OutputFile(const std::string& path, const SourceFile& source, bool write_behind);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Allocates room for about `size` bytes up front, so that the file system lays a large
    // file out in one go. A wrong guess costs nothing but a final truncation.
    void Reserve(std::uint64_t size);

    void Write(std::string_view bytes);
    // Takes the bytes of `buffer`, leaving it empty (and perhaps with room for the next).
    // Written fastest when the buffer is placed as its bytes will stand in the new file.
    void Take(ByteBuffer& buffer);
    // Ends the writing: everything handed over is written and the new file takes the old
    // one's metadata. The slow part of Commit, which does it when it has not been done, so
    // that a batch can do it ahead while an earlier file is put in place.
    void Complete();
    void Commit();

  private:
    class TemporaryFile;

    void PutInPlace(Backup backup);
    bool Exchange();
    void KeepOrExchangeBack(const struct stat& settled);
    std::string KeepUnderOwnName(const std::string& temporary) const;
    struct stat StatusOfSource() const;
    void RefuseIfChanged(const struct stat& before) const;
    void RefuseUnlessStillUnderName(const struct stat& before) const;

    std::string path_;  // as listed, for messages
    const FileLocation& location_;
    const SourceFile& source_;
    std::unique_ptr<TemporaryFile> temporary_;
    std::unique_ptr<WriteBehind> write_behind_;
    std::uint64_t written_ = 0;
    std::uint64_t reserved_ = 0;
    bool complete_ = false;
};

}  // namespace quorvex
