#pragma once

#include <cerrno>
#include <cstddef>
#include <new>

#include "base/stream_errors.h"
#include "pump/file_report.h"
#include "run/listed_files.h"
#include "pump/run_file.h"
#include "pump/run_observer.h"

namespace quorvex {

// Does one file of a run with `one`, telling the observer.
class FileByFile {
  public:
    explicit FileByFile(RunObserver& observer) : observer_(observer) {}

    template <class One>
    void Run(const RunFile& file, const FoundFile& found, const One& one) {
        if (observer_.StopWanted()) {
            throw EConversionStopped();
        }
        const std::size_t index = next_++;
        observer_.FileStarted(index, file);
        FileReport report;
        try {
            report = one(file, index, found);
        } catch (const std::bad_alloc&) {
            // Running out of memory says nothing of where it happened; the user is told
            // which file could not be written, as for any other failed write.
            throw WriteError(file.path, ENOMEM);
        }
        observer_.FileDone(index, report);
    }

  private:
    RunObserver& observer_;
    std::size_t next_ = 0;
};

}  // namespace quorvex
