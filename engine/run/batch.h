#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "run/file_conversion.h"
#include "text/code_page.h"

namespace quorvex {

struct BatchCallbacks {
    std::function<void(std::size_t index)> file_started;
    // Between the pieces of a file: how many of its content bytes are done. Returning false
    // stops the run there (EConversionStopped); the file is left as it was.
    std::function<bool(std::size_t index, std::uint64_t done, std::uint64_t total)> file_progress;
    std::function<void(std::size_t index, const FileReport& report)> file_done;
    // Asked before each file; true stops the run before it (EConversionStopped).
    std::function<bool()> stop_requested;
};

using FileConverter =
    std::function<FileReport(const std::string& path, const FileProgress& progress)>;

// Converts the files in list order, one completely before the next is touched; the same
// path listed twice is converted twice. The first error ends the run and propagates: the
// files before it are done, it and those after it are untouched. Memory running out while
// a file is converted ends the run as a failed write of that file (EWriteError, ENOMEM).
void ConvertAll(std::span<const std::string> paths, const FileConverter& convert_file,
                const BatchCallbacks& callbacks);

enum class BatchMode { Convert, Preview };

// The same with fixed settings: ConvertFile, or PreviewFile for a dry run.
void ConvertAll(std::span<const std::string> paths, const ConversionSettings& settings,
                const CodePage& ansi, const BatchCallbacks& callbacks,
                BatchMode mode = BatchMode::Convert);

}  // namespace quorvex
