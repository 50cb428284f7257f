#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "pump/run_file.h"
#include "pump/run_observer.h"
#include "run/file_search.h"
#include "run/held_lines.h"
#include "run/listed_files.h"
#include "run/worker_pool.h"
#include "run/worker_watch.h"

namespace quorvex {

// A search whose files are read and searched by several threads, told as a search of one
// file after another tells them: on the caller's thread, in list order, each file's lines in
// order, then its failure (FileSearch), then the observer of the file done. A worker holds
// the lines it finds until its file's turn comes, and a file's lines are told as they come
// once it is the file told; a worker waits while its file holds 1 MiB of lines, or while all
// files in flight hold 16 MiB and its file's turn has not come, so memory stays bounded
// whatever the files hold. Files go to the workers in batches of consecutive files, and at
// most 32 times as many files as workers are in flight. A stop
// ends the run at the file being told: the lines told stay told, nothing after is.
class ParallelSearch {
  public:
    ParallelSearch(const SearchTask& task, const FoundInFile& found, const SearchFailure& failed,
                   RunObserver& observer, unsigned workers);
    ~ParallelSearch();
    ParallelSearch(const ParallelSearch&) = delete;
    ParallelSearch& operator=(const ParallelSearch&) = delete;

    // Takes the next file of the run, telling the earlier ones meanwhile. Throws
    // EConversionStopped, or what the caller's calls throw.
    void Add(const RunFile& file, const FoundFile& found);
    // Tells every file taken; nothing once the run has ended.
    void Finish();

  private:
    struct Job;

    void HandBatch();
    // Tells the files at the head that are done, in order.
    void TellDone();
    // Waits for the file at the head and tells it.
    void TellHead();
    void TellLines(Job& job, std::size_t index);
    void PopHead();
    template <class Ready>
    void Wait(std::unique_lock<std::mutex>& lock, Job& job, std::size_t index, const Ready& ready);
    [[noreturn]] void Stop();
    void End();
    void Abort();
    // What a worker does with a file.
    void Work(Job& job);
    void Hold(Job& job, const FoundLine& line);

    const SearchTask& task_;
    const FoundInFile& found_;
    const SearchFailure& failed_;
    RunObserver& observer_;
    std::deque<std::unique_ptr<Job>> in_flight_;  // in list order
    std::vector<Job*> batch_;                     // not yet handed to the workers
    std::size_t next_index_ = 0;
    HeldLines telling_;  // the lines being told, out of the worker's way
    bool ended_ = false;

    std::mutex mutex_;
    std::condition_variable room_;         // lines told, a file's turn come, or the end
    std::size_t held_ = 0;                 // bytes of lines held by all files in flight
    std::atomic<std::size_t> waiting_{0};  // workers waiting for room
    std::atomic<bool> abort_{false};
    // Last, so that the workers have ended before anything they use goes.
    WorkerPool workers_;
};

}  // namespace quorvex
