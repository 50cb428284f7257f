#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "files/listed_folders.h"
#include "files/source_file.h"
#include "pump/file_steps.h"
#include "pump/run_file.h"
#include "pump/run_observer.h"
#include "run/listed_files.h"

namespace quorvex {

// A run whose files are prepared by several threads and put in place one after the other,
// so that what it does is what converting them one by one would do. Each file is opened and
// locked on the caller's thread, in list order; a worker then reads, replaces, exports and
// writes it into its unnamed file (PrepareFile), and puts it in place (CommitFile) when its
// turn comes: strictly in list order, never two at once. The observer hears of the files in
// that order and on the caller's thread only, as in a run of one file after another; while
// it waits for a file it is told that file's progress and asked whether to stop. A stop
// lets the file being put in place finish and ends the run after it.
//
// A file reached again (listed twice, or through a link or another hard link to it) is
// opened only once its earlier conversion is in place: its lock is held until then, and
// where the file system takes no locks the file's identity says so. At most twice as many
// files as workers are in flight, and a file waiting for its turn holds no buffers.
// Whatever is not in place when the run ends (a failure, a stop) is dropped: those files
// stay as they were. Where the observer keeps going (RunObserver::KeepsGoing), a file that
// fails to open, to be prepared or to be put in place passes its turn on: it is told failed
// in its place and the files after it go on as if it had not been listed.
class ParallelConversion {
  public:
    ParallelConversion(FileSteps& steps, RunObserver& observer, unsigned workers);
    ~ParallelConversion();
    ParallelConversion(const ParallelConversion&) = delete;
    ParallelConversion& operator=(const ParallelConversion&) = delete;

    // Takes the next file of the run, putting earlier ones in place meanwhile. A binary
    // file is only told to the observer in its turn, and so is one the steps leave alone
    // (FileSteps::LeavesAlone), as a file left unchanged. Throws what ends the run: this file's
    // failure to open, after every earlier file is in place; an earlier file's failure; or
    // EConversionStopped. A run that keeps going throws only the last.
    void Add(const RunFile& file, const FoundFile& found);
    // Puts every file taken in place, in order; nothing once the run has ended.
    void Finish();

  private:
    struct Job;

    void StartWorkerIfAllBusy();
    // The report of a file the run leaves alone, as settled ahead or from what the walk read.
    std::optional<FileReport> ReportIfLeftAlone(const RunFile& file, const FoundFile& found) const;
    // Tells a binary or left alone file at once; false for a file to be converted.
    bool TellAtOnce(const RunFile& file, bool binary, const std::optional<FileReport>& left_alone);
    void Open(Job& job);
    // A file that could not be opened in a run that keeps going: told failed in its turn,
    // never handed to a worker.
    void KeepFailedOpen(Job& job);
    SourceFile OpenInTurn(const RunFile& file);
    bool EarlierHolds(const struct stat& status);
    // Tells the observer that the file's turn has come, once.
    void Tell(Job& job);
    // Tells the observer the file at the head is done (or passed over as binary) and lets
    // go of it.
    void TellDone(Job& job);
    void TellBinary(Job& job);
    // Tells the observer the file at the head failed and lets go of it; false when its
    // failure was the run's stop, which is no failure of the file.
    bool TellFailed(Job& job);
    void PopHead();
    // Tells the observer of the files at the head that are done, in order.
    void ReportDone();
    // Waits for the file at the head and tells the observer of it; throws its failure.
    void ReportHead();
    void WaitUntilDone(Job& job);
    void WaitUntilDone(Job& job, Job& shown);
    void WaitForHalfTheWindow();
    [[noreturn]] void Stop();
    // Ends the run: no file is put in place after the one a worker may be putting in place
    // now, and those put in place are told done, in order.
    void ReportCommitted();
    void Abort();
    void EndWorkers();
    // A worker's part: prepares a file, then puts it in place if its turn has come, and
    // the files after it that are ready (see PutInPlaceInTurn).
    void Work();
    void Prepare(Job& job);
    void PutInPlaceInTurn(Job& job);
    void CloseAndTellDone(Job& job, std::unique_lock<std::mutex>& lock);

    FileSteps& steps_;
    RunObserver& observer_;
    const bool keeps_going_;  // a file's failure is told and the run goes on
    ListedFolders folders_;   // the caller's thread's, which opens the files
    std::size_t most_workers_;
    std::size_t window_;
    std::deque<std::unique_ptr<Job>> in_flight_;  // in list order
    std::size_t next_index_ = 0;
    std::size_t next_turn_ = 0;
    std::size_t prepared_in_flight_ = 0;  // files in flight that go to a worker
    bool ended_ = false;

    std::mutex mutex_;
    std::condition_variable queued_;  // a file to prepare, or the end
    std::condition_variable done_;    // a file done, or the end: the caller's thread waits here
    std::deque<Job*> queue_;
    Job* last_queued_ = nullptr;  // the file queued last, while it is not done
    Job* awaited_ = nullptr;      // the file the caller's thread waits for, if any
    std::size_t sleeping_ = 0;    // workers waiting for a file to prepare
    std::size_t turn_ = 0;        // of the file to be put in place next
    bool failed_ = false;
    bool closing_ = false;
    std::atomic<bool> abort_{false};
    std::vector<std::thread> workers_;
};

}  // namespace quorvex
