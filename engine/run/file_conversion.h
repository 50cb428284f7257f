#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "files/source_file.h"
#include "run/write_output.h"
#include "search/matcher.h"
#include "search/replace.h"
#include "text/code_page.h"
#include "text/encoding_kind.h"

namespace quorvex {

struct ConversionSettings {
    SearchTexts texts;
    ExportFormat format = ExportFormat::Keep;
    UnmarkedText unmarked = UnmarkedText::Detect;
};

struct FileReport {
    EncodingKind kind = ekAnsi;
    bool has_mark = false;
    std::size_t replacements = 0;
    // What the export could not keep: characters the code page lacks, bytes that were no
    // text in the file's encoding.
    ConversionLosses losses;
};

// The stages a front end supplies for each file, each asked for once per file as the
// conversion reaches it: the replacing stage for the kind the file was read as, and the
// export-and-write stage.
struct ConversionSteps {
    UnmarkedText unmarked = UnmarkedText::Detect;
    std::size_t piece_size = kPieceSize;                   // content read at a time
    std::size_t replaced_chunk_size = kReplacedChunkSize;  // replaced content handed on at most
    std::function<std::unique_ptr<StreamReplacer>(EncodingKind kind)> replace_in_content;
    std::function<std::unique_ptr<ExportedOutput>(const std::string& path,
                                                  const SourceFile& source)>
        write_output;
};

// The stages for fixed settings.
ConversionSteps StepsFor(const ConversionSettings& settings, const CodePage& ansi);

// Told after each piece of a file (and after each chunk of a piece whose result takes many)
// how many of its content bytes are done, and asked with nothing done (0, 0) now and then
// while the file waits for another's lock; returning false stops the conversion, which then
// throws EConversionStopped and leaves the file as it was.
using FileProgress = std::function<bool(std::uint64_t done, std::uint64_t total)>;

// Converts one file, piece by piece in constant memory: reads it, replaces, and writes the
// result in the export format as its new content, keeping the old file under its backup
// name (unless that name is taken). Until the new content is complete the file stays as it
// was; a failure throws and leaves it so.
FileReport ConvertFile(const std::string& path, const ConversionSteps& steps,
                       const FileProgress& progress = {});
FileReport ConvertFile(const std::string& path, const ConversionSettings& settings,
                       const CodePage& ansi, const FileProgress& progress = {});

// Reads, replaces and exports, counting what would be replaced and what the export could
// not keep; touches nothing.
FileReport PreviewFile(const std::string& path, const ConversionSettings& settings,
                       const CodePage& ansi, const FileProgress& progress = {});

}  // namespace quorvex
