#include "run/batch.h"

#include <cerrno>
#include <new>

#include "base/stream_errors.h"

namespace quorvex {
namespace {

// Running out of memory says nothing of where it happened; the user is told which file
// could not be written, as for any other failed write.
FileReport ConvertNaming(const std::string& path, const FileConverter& convert_file,
                         const FileProgress& progress) {
    try {
        return convert_file(path, progress);
    } catch (const std::bad_alloc&) {
        throw WriteError(path, ENOMEM);
    }
}

}  // namespace

void ConvertAll(std::span<const std::string> paths, const FileConverter& convert_file,
                const BatchCallbacks& callbacks) {
    const std::size_t count = paths.size();
    for (std::size_t index = 0; index < count; ++index) {
        if (callbacks.stop_requested && callbacks.stop_requested()) {
            throw EConversionStopped();
        }
        if (callbacks.file_started) {
            callbacks.file_started(index);
        }
        FileProgress progress;
        if (callbacks.file_progress) {
            progress = [&callbacks, index](std::uint64_t done, std::uint64_t total) {
                return callbacks.file_progress(index, done, total);
            };
        }
        FileReport report = ConvertNaming(paths[index], convert_file, progress);
        if (callbacks.file_done) {
            callbacks.file_done(index, report);
        }
    }
}

void ConvertAll(std::span<const std::string> paths, const ConversionSettings& settings,
                const CodePage& ansi, const BatchCallbacks& callbacks, BatchMode mode) {
    const ConversionSteps steps = StepsFor(settings, ansi);
    ConvertAll(
        paths,
        [&](const std::string& path, const FileProgress& progress) {
            return mode == BatchMode::Convert ? ConvertFile(path, steps, progress)
                                              : PreviewFile(path, settings, ansi, progress);
        },
        callbacks);
}

}  // namespace quorvex
