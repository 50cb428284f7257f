#pragma once

#include <cerrno>
#include <cstddef>
#include <exception>
#include <new>

#include "base/stream_errors.h"
#include "pump/file_report.h"
#include "pump/run_file.h"
#include "pump/run_observer.h"
#include "run/listed_files.h"

namespace quorvex {

// Does one file of a run with `one`, telling the observer. A failure of the file ends the
// run, unless the observer keeps going: then it is told as the file's (FileFailed).
class FileByFile {
  public:
    explicit FileByFile(RunObserver& observer)
        : observer_(observer), keeps_going_(observer.KeepsGoing()) {}

    template <class One>
    void Run(const RunFile& file, const FoundFile& found, const One& one) {
        if (observer_.StopWanted()) {
            throw EConversionStopped();
        }
        const std::size_t index = next_++;
        observer_.FileStarted(index, file);
        FileReport report;
        try {
            report = Named(file, [&] { return one(file, index, found); });
        } catch (const EConversionStopped&) {
            throw;
        } catch (const std::exception& error) {
            if (!keeps_going_) {
                throw;
            }
            observer_.FileFailed(index, file, error);
            return;
        }
        observer_.FileDone(index, report);
    }

  private:
    template <class Work>
    static FileReport Named(const RunFile& file, const Work& work) {
        try {
            return work();
        } catch (const std::bad_alloc&) {
            // Running out of memory says nothing of where it happened; the user is told
            // which file could not be written, as for any other failed write.
            throw WriteError(file.path, ENOMEM);
        }
    }

    RunObserver& observer_;
    const bool keeps_going_;
    std::size_t next_ = 0;
};

}  // namespace quorvex
