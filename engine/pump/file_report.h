#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "text/chunk_converter.h"
#include "text/encoding.h"
#include "text/export_content.h"

namespace quorvex {

// What became of one file.
struct FileReport {
    EncodingKind kind = ekAnsi;
    bool has_mark = false;
    // The file was read as `kind` in a close call between UTF-8 and ANSI text.
    bool close_call = false;
    std::size_t replacements = 0;
    // What the export could not keep: characters the code page lacks, bytes that were no
    // text in the file's encoding.
    ConversionLosses losses;
    // The first of them and its line, where the steps asked for it (FileSteps::strict,
    // FileSteps::locate_first_loss) and there was one.
    std::optional<ContentExporter::LossPlace> first_loss = std::nullopt;
    // False for a file left as it was because its new content would have been the same.
    bool written = true;
    // For a diff: content bytes read from the file a second time, to show a hunk that reached
    // back further than the content it keeps, or a file larger than that taken as UTF-8 only
    // once all of it was read.
    std::uint64_t read_again = 0;
};

}  // namespace quorvex
