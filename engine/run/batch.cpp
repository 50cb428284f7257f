#include "run/batch.h"

#include <cerrno>
#include <new>

#include "base/stream_errors.h"

namespace quorvex {
namespace {

// Runs `one(path, index)` for each file in turn, telling the observer.
template <class One>
void ForEachFile(std::span<const std::string> paths, RunObserver& observer, const One& one) {
    for (std::size_t index = 0; index < paths.size(); ++index) {
        if (observer.StopWanted()) {
            throw EConversionStopped();
        }
        observer.FileStarted(index);
        FileReport report;
        try {
            report = one(paths[index], index);
        } catch (const std::bad_alloc&) {
            // Running out of memory says nothing of where it happened; the user is told
            // which file could not be written, as for any other failed write.
            throw WriteError(paths[index], ENOMEM);
        }
        observer.FileDone(index, report);
    }
}

}  // namespace

void ConvertAll(std::span<const std::string> paths, FileSteps& steps, RunObserver& observer) {
    ForEachFile(paths, observer, [&](const std::string& path, std::size_t index) {
        return ConvertFile(path, steps, observer, index);
    });
}

void ConvertAll(std::span<const std::string> paths, const ConversionSettings& settings,
                const CodePage& ansi, RunObserver& observer) {
    FixedSteps steps(settings, ansi);
    ConvertAll(paths, steps, observer);
}

void PreviewAll(std::span<const std::string> paths, const ConversionSettings& settings,
                const CodePage& ansi, RunObserver& observer) {
    ForEachFile(paths, observer, [&](const std::string& path, std::size_t index) {
        return PreviewFile(path, settings, ansi, observer, index);
    });
}

}  // namespace quorvex
