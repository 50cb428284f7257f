#include "run/parallel_search.h"

#include <utility>

#include "base/stream_errors.h"

namespace quorvex {
namespace {

constexpr std::size_t kMostHeldByAFile = std::size_t{1} << 20;
constexpr std::size_t kMostHeld = std::size_t{16} << 20;
// Files go to the workers in batches of consecutive files: most files take less time to
// search than waking a worker for each would.
constexpr std::size_t kBatch = 16;
// Each worker may have two batches ahead of the file being told.
constexpr std::size_t kFilesAheadForEachWorker = 2 * kBatch;

}  // namespace

struct ParallelSearch::Job {
    Job(const RunFile& file, const FoundFile& found) : search(file, found) {}

    // The worker's until `text` or `done`.
    FileSearch search;
    WorkerProgress progress;
    // Guarded by the run's mutex.
    bool text = false;  // to be told: found to be text, a line held
    bool done = false;
    HeldLines held;
    // Set once `done` is, for the caller's thread to see without the lock: most files are
    // done before their turn comes, and are then told without waiting.
    std::atomic<bool> finished{false};
    // It is the file being told (see PopHead).
    std::atomic<bool> turn{false};
    // Looked at, lines held, or done; told under the run's mutex, so that the job stays
    // until the worker has let go of it.
    std::condition_variable changed;
};

// A search holds no descriptor of a file while it waits: one each.
ParallelSearch::ParallelSearch(const SearchTask& task, const FoundInFile& found,
                               const SearchFailure& failed, RunObserver& observer, unsigned workers)
    : task_(task), found_(found), failed_(failed), observer_(observer), workers_(workers, 1) {}

ParallelSearch::~ParallelSearch() {
    Abort();
    workers_.Join();
}

void ParallelSearch::Add(const RunFile& file, const FoundFile& found) {
    try {
        if (observer_.StopWanted()) {
            Stop();
        }
        TellDone();
        while (in_flight_.size() >= kFilesAheadForEachWorker * workers_.Most()) {
            TellHead();
        }
        in_flight_.push_back(std::make_unique<Job>(file, found));
        Job& added = *in_flight_.back();
        if (in_flight_.size() == 1) {
            added.turn = true;
        }
        batch_.push_back(&added);
        if (batch_.size() >= kBatch) {
            HandBatch();
        }
    } catch (...) {
        End();
        throw;
    }
}

void ParallelSearch::Finish() {
    try {
        while (!ended_ && !in_flight_.empty()) {
            TellHead();
        }
    } catch (...) {
        End();
        throw;
    }
    Abort();  // nothing is left: the workers may go
}

// Each file of the batch in turn, on one worker.
void ParallelSearch::HandBatch() {
    workers_.Hand([this, batch = std::move(batch_)] {
        for (Job* job : batch) {
            Work(*job);
        }
    });
    batch_.clear();
}

void ParallelSearch::TellDone() {
    while (!in_flight_.empty() && in_flight_.front()->finished.load(std::memory_order_acquire)) {
        TellHead();
    }
}

template <class Ready>
void ParallelSearch::Wait(std::unique_lock<std::mutex>& lock, Job& job, std::size_t index,
                          const Ready& ready) {
    WaitTellingProgress(lock, job.changed, ready, observer_, index, job.progress,
                        [this] { Stop(); });
}

// A stop is looked for before each file, as a search of one file after another does.
void ParallelSearch::TellHead() {
    if (observer_.StopWanted()) {
        Stop();
    }
    if (!batch_.empty()) {
        HandBatch();  // the file waited for may be in it
    }
    Job& job = *in_flight_.front();
    bool text = false;
    if (job.finished.load(std::memory_order_acquire)) {
        text = job.text;
    } else {
        std::unique_lock lock(mutex_);
        Wait(lock, job, next_index_, [&job] { return job.done || job.text; });
        text = job.text;
    }
    if (!text) {
        if (job.search.Binary()) {
            observer_.BinarySkipped(job.search.File());
        }
        PopHead();
        return;
    }
    const std::size_t index = next_index_++;
    observer_.FileStarted(index, job.search.File());
    TellLines(job, index);
    job.search.TellFailure(failed_);
    const FileReport report = job.search.Report();
    PopHead();
    observer_.FileDone(index, report);
}

// The lines are told out of the lock, while the worker goes on finding more.
void ParallelSearch::TellLines(Job& job, std::size_t index) {
    if (job.finished.load(std::memory_order_acquire) && job.held.Empty()) {
        return;
    }
    for (bool done = false; !done;) {
        {
            std::unique_lock lock(mutex_);
            Wait(lock, job, index, [&job] { return job.done || !job.held.Empty(); });
            done = job.done;
            held_ -= job.held.Bytes();
            std::swap(telling_, job.held);
        }
        room_.notify_all();
        telling_.TellEach([&](const FoundLine& line) { found_(job.search.File(), line); });
        telling_.Clear();
    }
}

// A worker waits for room under the lock, counted in `waiting_` before it looks at its
// file's turn; so either it sees the turn come, or the turn's coming sees it waiting and
// wakes it (both in one order of all such operations). Most files never wait, and their
// turns come without the lock.
void ParallelSearch::PopHead() {
    in_flight_.pop_front();
    if (!in_flight_.empty()) {
        in_flight_.front()->turn = true;
        if (waiting_ > 0) {
            { std::lock_guard lock(mutex_); }
            room_.notify_all();
        }
    }
}

void ParallelSearch::Stop() {
    End();
    throw EConversionStopped();
}

void ParallelSearch::End() {
    ended_ = true;
    Abort();
}

void ParallelSearch::Abort() {
    {
        std::lock_guard lock(mutex_);
        abort_ = true;
    }
    room_.notify_all();
    workers_.Close();
}

// The file is published once: when it is done, or with its first line.
void ParallelSearch::Work(Job& job) {
    const bool text = !abort_ && job.search.Look();
    if (text && !abort_) {
        WorkerWatch watch(job.progress, abort_);
        try {
            job.search.Search(
                task_, [&](const FoundLine& line) { Hold(job, line); }, watch, 0);
        } catch (const EConversionStopped&) {
            // The run has ended: nobody tells this file.
        }
    }
    std::lock_guard lock(mutex_);
    job.text = text;
    job.done = true;
    job.changed.notify_one();
    // The last of the job the worker touches: once the caller's thread sees it, it may let
    // the job go without the lock.
    job.finished.store(true, std::memory_order_release);
}

void ParallelSearch::Hold(Job& job, const FoundLine& line) {
    std::unique_lock lock(mutex_);
    const bool was_empty = job.held.Empty();
    const std::size_t before = job.held.Bytes();
    job.held.Add(line);
    job.text = true;
    held_ += job.held.Bytes() - before;
    if (was_empty) {
        job.changed.notify_one();
    }
    ++waiting_;
    room_.wait(lock, [&] {
        return abort_ || (job.held.Bytes() < kMostHeldByAFile && (job.turn || held_ < kMostHeld));
    });
    --waiting_;
}

}  // namespace quorvex
