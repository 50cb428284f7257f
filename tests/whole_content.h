#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "files/source_file.h"
#include "pump/file_steps.h"
#include "pump/run_observer.h"
#include "search/replace.h"
#include "text/chunk_converter.h"
#include "text/code_page.h"
#include "text/encoding.h"

// The engine's streaming stages applied to a whole content at once, for tests that state
// what a stage does to a given content.
namespace quorvex::testing {

// Converts the whole of `bytes` from one encoding into another.
std::string ConvertContent(std::string_view bytes, const Encoding& from, const Encoding& to,
                           ConversionLosses* losses = nullptr,
                           ChunkConverter::Kernel kernel = ChunkConverter::Kernel::Best);

// The bytes a file is written with after the export: an optional byte-order mark, then
// the body.
struct OutputBytes {
    std::string_view mark;
    std::string body;
    ConversionLosses losses;  // all zero when nothing was converted
};
OutputBytes ExportContent(std::string_view content, EncodingKind kind, ExportFormat format,
                          const CodePage& ansi);

// Replaces every occurrence in a whole content; returns how many were replaced.
std::size_t ReplaceInContent(std::string& content, const Encoding& encoding,
                             const SearchPairs& pairs);

// Converts listed files with fixed settings, as quorvex-cli does, on `threads` threads.
void ConvertAll(std::span<const std::string> paths, const ConversionSettings& settings,
                const CodePage& ansi, RunObserver& observer, unsigned threads = 1);

// The rest of a source file's content.
std::string ReadAll(SourceFile& source);

}  // namespace quorvex::testing
