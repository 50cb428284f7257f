/*
 * Runs files one after another in the caller's thread, with a callback before and after each;
 * either may be unset. The second overload only picks converting or previewing and hands over to
 * the first. An exception from a converter or callback ends the batch, leaving later files
 * untouched.
 */
#include "batch.h"

namespace quorvex {

void ConvertAll(std::span<const std::string> paths, const FileConverter& convert_file,
                const BatchCallbacks& callbacks) {
    const std::size_t count = paths.size();
    for (std::size_t index = 0; index < count; ++index) {
        if (callbacks.file_started) {
            callbacks.file_started(index);
        }
        FileReport report = convert_file(paths[index]);
        if (callbacks.file_done) {
            callbacks.file_done(index, report);
        }
    }
}

void ConvertAll(std::span<const std::string> paths, const ConversionSettings& settings,
                const CodePage& ansi, const BatchCallbacks& callbacks, BatchMode mode) {
    ConvertAll(
        paths,
        [&](const std::string& path) {
            return mode == BatchMode::Convert ? ConvertFile(path, settings, ansi)
                                              : PreviewFile(path, settings, ansi);
        },
        callbacks);
}

}  // namespace quorvex
