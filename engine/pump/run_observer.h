#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

#include "pump/file_report.h"
#include "pump/run_file.h"

namespace quorvex {

// What a run tells its front end, and the one thing it asks: whether to stop. Every method
// has a default, so an observer overrides only what it shows. `index` counts the files the
// run converts, from 0, in the order they are converted.
class RunObserver {
  public:
    virtual ~RunObserver() = default;

    // Before the file is opened.
    virtual void FileStarted(std::size_t /*index*/, const RunFile& /*file*/) {}
    // A file the walk of a folder found to be binary: it is passed over.
    virtual void BinarySkipped(const RunFile& /*file*/) {}
    // After each piece of the file (and each chunk of a piece whose result takes many): how
    // many of its content bytes are done.
    virtual void FileProgress(std::size_t /*index*/, std::uint64_t /*done*/,
                              std::uint64_t /*total*/) {}
    // Once the file's new content is in place (for a preview: once it has been read).
    virtual void FileDone(std::size_t /*index*/, const FileReport& /*report*/) {}
    // A file that failed in a run that goes on after failures (KeepsGoing): it is left as
    // it was (or as far as its write got, as the failure says), and the run goes on with the
    // next file. Told in its place among the others, instead of FileDone.
    virtual void FileFailed(std::size_t /*index*/, const RunFile& /*file*/,
                            const std::exception& /*error*/) {}
    // Asked once as a conversion run begins: true lets a failure of one file be told through
    // FileFailed and the run go on; false (the default) ends the run at the first failure,
    // which propagates. A stop, and a walk that fails, end the run either way.
    virtual bool KeepsGoing() const { return false; }
    // Asked before each file, after each progress report and now and then while a file
    // waits for another's lock. True stops the run there (EConversionStopped); the file at
    // work is left as it was.
    virtual bool StopWanted() { return false; }
    // Something the user should know that is no failure: an ignore file a walk passed over,
    // rules of someone else's work tree applied.
    virtual void Warning(const std::string& /*message*/) {}
};

// An observer that shows nothing and never stops.
RunObserver& Unobserved();

}  // namespace quorvex
