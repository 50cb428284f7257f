#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "diff/hunk_part.h"
#include "diff/part_writer.h"
#include "files/source_file.h"

namespace quorvex {

// How the parts of a file's hunks are shared out among workers.
struct ParallelSizes {
    unsigned workers = 1;
    // Parts gathered into one job until their content reaches this; a part is cut at this
    // size where its lines allow.
    std::size_t job = 0;
    std::size_t piece = 0;  // content read at a time from the file
};

// Shows the parts of one file's hunks on worker threads while the hunks are still being
// found, and hands what each job wrote to the sink in the order the parts came, on the
// caller's thread. Parts close together are gathered into one job, whose worker reads their
// content from the file itself, beside the caller's reading. Memory is bounded: at most two
// jobs more than there are workers wait or are being shown, each of about `job` bytes of
// content, and a part too long to be one job's (no line of it left untouched for a long way)
// is shown on the caller's thread, once every job before it is written.
class ParallelHunks {
  public:
    // Starts the workers; throws std::system_error when no thread can be had.
    ParallelHunks(const PartSettings& settings, const ParallelSizes& sizes, SourceFile& source,
                  DiffSink sink, std::function<void()> stop_if_asked);
    ~ParallelHunks();
    ParallelHunks(const ParallelHunks&) = delete;
    ParallelHunks& operator=(const ParallelHunks&) = delete;

    void Add(const HunkPart& part);
    // Writes every part added; rethrows the first failure of a job.
    void Finish();
    // Content bytes the workers read from the file.
    std::uint64_t ReadAgain() const { return read_again_; }

  private:
    struct Job;
    class JobContent;

    void Stop();
    // The bytes before a part its replacer looks back at.
    std::uint64_t LeadFor(const HunkPart& part) const;
    std::unique_ptr<Job> NewJob();
    void Recycle(std::unique_ptr<Job> job);
    void Dispatch();
    // Hands on the jobs done at the front; with `wait_for_count`, waits until no more than
    // that many are left.
    void WriteDone(std::size_t wait_for_count);
    void Work();
    void ReadContent(Job& job);
    void ShowHere(const HunkPart& part);

    const PartSettings& settings_;
    const PartSettings worker_settings_;
    ParallelSizes sizes_;
    SourceFile& source_;
    std::uint64_t content_start_;  // where the content begins in the file
    std::string path_;
    DiffSink sink_;
    std::function<void()> stop_if_asked_;
    std::unique_ptr<Job> pending_;             // parts gathered, not yet handed to a worker
    std::vector<std::unique_ptr<Job>> spare_;  // written, for use again

    std::mutex mutex_;
    std::condition_variable work_ready_;
    std::condition_variable job_done_;
    std::deque<std::unique_ptr<Job>> jobs_;  // handed out, in order, until written
    std::deque<Job*> waiting_;               // not yet taken by a worker
    bool stopping_ = false;
    std::atomic<bool> abandon_{false};
    std::atomic<std::uint64_t> read_again_{0};
    std::vector<std::thread> workers_;
    // For parts shown on the caller's thread.
    std::unique_ptr<PartWriter> here_;
    std::unique_ptr<PartContent> here_content_;
};

}  // namespace quorvex
