#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "files/file_location.h"
#include "pump/file_report.h"
#include "pump/file_steps.h"
#include "pump/run_observer.h"
#include "pump/write_output.h"
#include "text/code_page.h"

namespace quorvex {

// What becomes of a file whose new content would be byte for byte its old one.
enum class Unchanged : std::uint8_t {
    Written,  // written all the same, with its backup: a file the user named
    Left,     // left as it is, no backup, its times untouched: a file a walk found
};

// Converts one file, piece by piece in constant memory: reads it, replaces, and writes the
// result in the export format as its new content, keeping the old file under its backup
// name (unless that name is taken). Until the new content is complete the file stays as it
// was; a failure, or a stop the observer wants, throws and leaves it so. `index` is what
// the observer is told the file is.
FileReport ConvertFile(const std::string& path, FileSteps& steps,
                       RunObserver& observer = Unobserved(), std::size_t index = 0,
                       Unchanged unchanged = Unchanged::Written);
FileReport ConvertFile(FileLocation location, FileSteps& steps, RunObserver& observer,
                       std::size_t index, Unchanged unchanged);
FileReport ConvertFile(const std::string& path, const ConversionSettings& settings,
                       const CodePage& ansi, RunObserver& observer = Unobserved(),
                       std::size_t index = 0);

// A conversion done but for its last step: the new content complete in a file of its own
// that has no name yet. Dropped, it leaves the file as it was.
struct PreparedFile {
    FileReport report;
    std::unique_ptr<ExportedOutput> output;  // none when the file is left as it was
};

// ConvertFile up to its last step, for `source` as OpenSourceFile opened it.
PreparedFile PrepareFile(SourceFile& source, FileSteps& steps, RunObserver& observer,
                         std::size_t index, Unchanged unchanged);
// The last step: puts the new content in place, the old file kept as its backup.
void CommitFile(PreparedFile& prepared);

// What a conversion of a file whose whole content is `content` reports when the steps leave
// it alone (FileSteps::LeavesAlone): its encoding, nothing replaced, nothing written.
FileReport LeftAloneReport(std::string_view content, UnmarkedText unmarked,
                           const CodePage& ansi);

// Reads, replaces and exports, counting what would be replaced and what the export could
// not keep; touches nothing.
FileReport PreviewFile(const std::string& path, const ConversionSettings& settings,
                       const CodePage& ansi, RunObserver& observer = Unobserved(),
                       std::size_t index = 0);
FileReport PreviewFile(FileLocation location, const ConversionSettings& settings,
                       const CodePage& ansi, RunObserver& observer, std::size_t index);

}  // namespace quorvex
