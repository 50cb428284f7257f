#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "files/output_file.h"
#include "files/source_file.h"
#include "pump/same_content.h"
#include "text/code_page.h"
#include "text/encoding.h"
#include "text/export_content.h"

namespace quorvex {

// The export-and-write stage: takes the replaced content piece by piece, converts it to
// the export format and writes it as the file's new content (see OutputFile). The new file
// is made when the first bytes are written; with CompareWithSource, not before the output
// differs from the file, so that a file that stays as it is costs no new file at all.
class ExportedOutput {
  public:
    ExportedOutput(const std::string& path, const SourceFile& source, ExportFormat format,
                   const CodePage& ansi);

    // Takes a piece of the replaced content, leaving `content` empty for the next; `last`
    // when the content ends with it. Content kept as it is goes to the writer as it comes.
    void Take(ByteBuffer& content, bool last);
    // Ends the writing once the last piece is taken (see OutputFile::Complete), and lets go
    // of the buffers, so that a file waiting for its turn to be put in place holds little.
    void Complete();
    // Puts the new file in place, with the old one as its backup; the last piece is taken.
    void Finish();
    // Before the first piece: the output is compared with the file as it was read, so
    // that a file whose new content would be the same need not be written (see
    // SameAsSource). Costs a second read of the file as far as the two agree; the bytes
    // that agree are copied from the file should the output differ later.
    void CompareWithSource();
    // With CompareWithSource, once the last piece is taken: the new content is byte for
    // byte the old one.
    bool SameAsSource() const { return same_ && same_->Same(); }
    // What the export could not keep.
    ConversionLosses Losses() const { return exporter_.Losses(); }
    // Before the first piece: where the first loss is will be told (ContentExporter).
    void LocateFirstLoss() { exporter_.LocateFirstLoss(); }
    std::optional<ContentExporter::LossPlace> FirstLossPlace() const {
        return exporter_.FirstLossPlace();
    }

  private:
    void Write(ByteBuffer& bytes);
    void Open();
    // Where the next byte produced stands in the new file.
    std::uint64_t NextOffset() const;

    std::string path_;
    const SourceFile& source_;
    ContentExporter exporter_;
    std::unique_ptr<OutputFile> file_;  // once the first bytes are written
    bool mark_produced_ = false;
    std::uint64_t held_ = 0;      // bytes produced that are the file's own, not yet written
    std::uint64_t produced_ = 0;  // bytes produced, the mark included
    ByteBuffer converted_;
    std::optional<SameContent> same_;
};

// Starts writing the new content of `path`, read as `source`, in the export format. Throws
// EFCreateError when the file may not be written.
std::unique_ptr<ExportedOutput> WriteOutput(const std::string& path, const SourceFile& source,
                                            ExportFormat format, const CodePage& ansi);

}  // namespace quorvex
