#pragma once

#include <cstddef>
#include <string>

#include "code_page.h"
#include "encoding_kind.h"
#include "export_content.h"
#include "replace.h"
#include "source_file.h"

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
};

// Puts new content under `path`: the old file is kept under its backup name (unless that
// name is taken) and the output takes its place. When the output cannot be written, the
// path keeps the old file and the error is thrown. A file the user may not write is
// refused (EFCreateError) before anything changes.
void BackUpAndWrite(const std::string& path, const OutputBytes& output,
                    const FileOwnership& ownership);

// Converts one file: reads it, replaces, keeps the old file under its backup name (unless
// that name is taken) and writes the result in the export format. When the new content
// cannot be written, the old file is put back under its own path and the error is thrown.
FileReport ConvertFile(const std::string& path, const ConversionSettings& settings,
                       const CodePage& ansi);

// Reads and replaces in memory only; touches nothing.
FileReport PreviewFile(const std::string& path, const ConversionSettings& settings,
                       const CodePage& ansi);

}  // namespace quorvex
