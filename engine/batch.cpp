#include "batch.h"

namespace quorvex {

void ConvertAll(std::span<const std::string> paths, const ConversionSettings& settings,
                const CodePage& ansi, const BatchCallbacks& callbacks, BatchMode mode) {
    const std::size_t count = paths.size();
    for (std::size_t index = 0; index < count; ++index) {
        if (callbacks.file_started) {
            callbacks.file_started(index);
        }
        FileReport report = mode == BatchMode::Convert
                                ? ConvertFile(paths[index], settings, ansi)
                                : PreviewFile(paths[index], settings, ansi);
        if (callbacks.file_done) {
            callbacks.file_done(index, report);
        }
    }
}

}  // namespace quorvex
