#include "run/parallel_conversion.h"

#include <sys/resource.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <exception>
#include <new>
#include <optional>
#include <system_error>

#include "base/stream_errors.h"
#include "pump/file_conversion.h"

namespace quorvex {
namespace {

// How often a file that is waited for tells its progress and asks whether to stop.
constexpr std::chrono::milliseconds kReportEvery{20};
// Running out of memory says nothing of where it happened: the user is told which file
// could not be written. Any other failure in flight goes on as it is.
[[noreturn]] void RethrowNamingMemory(const std::string& path) {
    try {
        throw;
    } catch (const std::bad_alloc&) {
        throw WriteError(path, ENOMEM);
    }
}

// Files only to be told (binary, left alone) wait behind one being prepared; so many at
// most, each a path and a report.
constexpr std::size_t kMostInFlight = 4096;

}  // namespace

struct ParallelConversion::Job {
    RunFile file;
    std::size_t index = 0;  // as the observer is told
    std::size_t turn = 0;   // among the files prepared by workers
    bool binary = false;
    bool to_worker = false;  // prepared and put in place by a worker
    bool queued = false;     // handed to the workers; guarded by the run's mutex
    // Of the caller's thread only.
    bool started = false;  // the observer was told
    dev_t device = 0;
    ino_t inode = 0;
    // Of the worker that has it until `done`.
    // Declared before what is made of it, so that it is closed (and its lock let go) last.
    std::optional<SourceFile> source;
    PreparedFile prepared;
    std::exception_ptr error;
    // Guarded by the run's mutex. Once done the file is closed: put in place (`committed`),
    // failed (`error`) or dropped.
    bool done = false;
    bool committed = false;
    // Prepared and waiting for its turn, for whoever passes the turn to it to put in place.
    bool ready = false;
    // Taken by the one thread that puts it in place or closes it: its own worker, or the
    // one that passes the turn to it. Once the run is stopped or has failed every worker
    // closes its own file at once, and the one before may reach it at the same time.
    bool claimed = false;
    // The file whose turn follows, once it is queued.
    Job* next_turn = nullptr;
    std::atomic<std::uint64_t> read{0};
    std::atomic<std::uint64_t> size{0};
};

namespace {

// What a worker tells of the file it prepares, kept for the caller's thread to pass on; a
// worker never calls the run's observer.
class WorkerWatch final : public RunObserver {
  public:
    WorkerWatch(std::atomic<std::uint64_t>& read, std::atomic<std::uint64_t>& size,
                const std::atomic<bool>& abort)
        : read_(read), size_(size), abort_(abort) {}

    void FileProgress(std::size_t, std::uint64_t done, std::uint64_t total) override {
        size_.store(total, std::memory_order_relaxed);
        read_.store(done, std::memory_order_relaxed);
    }
    bool StopWanted() override { return abort_.load(std::memory_order_relaxed); }

  private:
    std::atomic<std::uint64_t>& read_;
    std::atomic<std::uint64_t>& size_;
    const std::atomic<bool>& abort_;
};

}  // namespace

namespace {

// Each file in flight holds three descriptors (its folder, the file, its new content), and
// twice as many files as workers may be in flight; the walk needs some too.
unsigned WorkersTheDescriptorsAllow(unsigned wanted) {
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
        return wanted;
    }
    constexpr rlim_t kSpare = 64;
    const rlim_t allowed = limit.rlim_cur > kSpare ? (limit.rlim_cur - kSpare) / 6 : 1;
    return static_cast<unsigned>(std::max<rlim_t>(1, std::min<rlim_t>(wanted, allowed)));
}

}  // namespace

ParallelConversion::ParallelConversion(FileSteps& steps, RunObserver& observer, unsigned workers)
    : steps_(steps),
      observer_(observer),
      keeps_going_(observer.KeepsGoing()),
      most_workers_(WorkersTheDescriptorsAllow(workers)),
      window_(2 * most_workers_) {
    workers_.reserve(most_workers_);
    // Without one worker the run cannot begin (the caller converts on its own thread).
    workers_.emplace_back([this] { Work(); });
}

// A worker is started for a file only when every worker there is has one: a run of a few
// files starts a few threads, whose stacks and buffers a run under a memory limit would
// otherwise pay for at once.
void ParallelConversion::StartWorkerIfAllBusy() {
    if (workers_.size() >= most_workers_ || workers_.size() >= prepared_in_flight_) {
        return;
    }
    try {
        workers_.emplace_back([this] { Work(); });
    } catch (const std::system_error&) {
        // No more threads to be had (a process limit): the run makes do with those it has.
        most_workers_ = workers_.size();
        window_ = 2 * most_workers_;
    }
}

ParallelConversion::~ParallelConversion() {
    EndWorkers();
}

void ParallelConversion::EndWorkers() {
    Abort();
    for (std::thread& worker : workers_) {
        worker.join();
    }
}

void ParallelConversion::Abort() {
    {
        std::lock_guard lock(mutex_);
        closing_ = true;
        abort_ = true;
    }
    queued_.notify_all();
    done_.notify_all();
}

void ParallelConversion::Add(const RunFile& file, const FoundFile& found) {
    try {
        if (observer_.StopWanted()) {
            Stop();
        }
        ReportDone();
        if (prepared_in_flight_ >= window_ || in_flight_.size() >= kMostInFlight) {
            WaitForHalfTheWindow();
        }
        while (prepared_in_flight_ >= window_ || in_flight_.size() >= kMostInFlight) {
            ReportHead();
        }
        const std::optional<FileReport> left_alone = ReportIfLeftAlone(file, found);
        if (in_flight_.empty() && TellAtOnce(file, found.binary, left_alone)) {
            return;
        }
        auto job = std::make_unique<Job>();
        job->file = file;
        job->binary = found.binary;
        if (!job->binary && left_alone) {
            job->index = next_index_++;
            job->prepared.report = *left_alone;
            job->done = true;  // no worker sees it
            job->committed = true;
        } else if (!job->binary) {
            job->index = next_index_++;
            job->turn = next_turn_++;
            job->to_worker = true;
            // The file whose turn it is, as long as it waits for its lock.
            if (in_flight_.empty()) {
                Tell(*job);
            }
            Open(*job);
        }
        // In flight before a worker can see it: the run's end waits for what workers have.
        Job& added = *job;
        in_flight_.push_back(std::move(job));
        if (added.to_worker) {
            ++prepared_in_flight_;
            bool wake = false;
            {
                std::lock_guard lock(mutex_);
                queue_.push_back(&added);
                added.queued = true;
                if (last_queued_ != nullptr) {
                    last_queued_->next_turn = &added;
                }
                last_queued_ = &added;
                // A worker awake comes back to the queue before it sleeps: one is woken
                // only for a file no worker awake will take, so that a run of small
                // files is not slowed by a wake-up for every file.
                wake = queue_.size() > workers_.size() - sleeping_;
            }
            if (wake) {
                queued_.notify_one();
            }
            StartWorkerIfAllBusy();
        }
    } catch (...) {
        if (!ended_) {
            ReportCommitted();
        }
        throw;
    }
}

std::optional<FileReport> ParallelConversion::ReportIfLeftAlone(const RunFile& file,
                                                                const FoundFile& found) const {
    if (found.settled) {
        return found.left_alone ? std::optional(*found.left_alone) : std::nullopt;
    }
    return LeftAloneByWalkReport(file, found, steps_);
}

// Most files of a tree are only told (binary, or left alone): with no file ahead of it, one
// is told at once, without a place in flight.
bool ParallelConversion::TellAtOnce(const RunFile& file, bool binary,
                                    const std::optional<FileReport>& left_alone) {
    if (binary) {
        observer_.BinarySkipped(file);
        return true;
    }
    if (!left_alone) {
        return false;
    }
    const std::size_t index = next_index_++;
    observer_.FileStarted(index, file);
    observer_.FileDone(index, *left_alone);
    return true;
}

void ParallelConversion::Finish() {
    try {
        while (!ended_ && !in_flight_.empty()) {
            ReportHead();
        }
    } catch (...) {
        if (!ended_) {
            ReportCommitted();
        }
        throw;
    }
    Abort();  // nothing is left: the workers may go
}

// A file that cannot be opened ends the run there, after every earlier file is in place.
void ParallelConversion::Open(Job& job) {
    try {
        job.source.emplace(OpenInTurn(job.file));
    } catch (const EConversionStopped&) {
        throw;
    } catch (...) {
        if (ended_) {
            throw;  // an earlier file's failure, met while this one waited
        }
        if (keeps_going_) {
            KeepFailedOpen(job);
            return;
        }
        Finish();
        Tell(job);
        RethrowNamingMemory(job.file.path);
    }
    job.device = job.source->Status().st_dev;
    job.inode = job.source->Status().st_ino;
}

// The turn the file was given is the last one given: taken back, it goes to the next file,
// so the workers never wait for a file that none of them will have.
void ParallelConversion::KeepFailedOpen(Job& job) {
    try {
        RethrowNamingMemory(job.file.path);
    } catch (...) {
        job.error = std::current_exception();
    }
    --next_turn_;
    job.to_worker = false;
    job.done = true;  // no worker sees it
}

// While the file's lock is held, the earlier files are waited for: one of them may be the
// holder, which lets go once it is in place.
SourceFile ParallelConversion::OpenInTurn(const RunFile& file) {
    const KeepWaiting wait_for_earlier = [this] {
        if (observer_.StopWanted()) {
            Stop();
        }
        if (!in_flight_.empty()) {
            ReportHead();
        }
        return true;
    };
    FileLocation location = file.Location(&folders_);
    for (;;) {
        SourceFile source = OpenSourceFile(location, wait_for_earlier);
        if (!EarlierHolds(source.Status())) {
            return source;
        }
        // Opened again below: then it is whatever the earlier conversion put in place.
        location.ForgetSeen();
        // A file system without locks: the file is opened again once the earlier
        // conversion of it is in place, and is then its new content.
        while (EarlierHolds(source.Status())) {
            ReportHead();
        }
    }
}

bool ParallelConversion::EarlierHolds(const struct stat& status) {
    std::lock_guard lock(mutex_);
    for (const std::unique_ptr<Job>& job : in_flight_) {
        if (!job->binary && !job->done && job->inode == status.st_ino &&
            job->device == status.st_dev) {
            return true;
        }
    }
    return false;
}

void ParallelConversion::PopHead() {
    if (in_flight_.front()->to_worker) {
        --prepared_in_flight_;
    }
    in_flight_.pop_front();
}

void ParallelConversion::Tell(Job& job) {
    if (!job.started) {
        job.started = true;
        observer_.FileStarted(job.index, job.file);
    }
}

void ParallelConversion::ReportDone() {
    while (!in_flight_.empty()) {
        Job& head = *in_flight_.front();
        {
            std::lock_guard lock(mutex_);
            if (!head.binary && !head.done) {
                return;
            }
        }
        ReportHead();
    }
}

void ParallelConversion::ReportHead() {
    Job& job = *in_flight_.front();
    if (job.binary) {
        TellBinary(job);
        return;
    }
    Tell(job);
    WaitUntilDone(job);
    if (job.error && keeps_going_ && TellFailed(job)) {
        return;
    }
    if (job.error) {
        ended_ = true;
        try {
            std::rethrow_exception(job.error);
        } catch (...) {
            RethrowNamingMemory(job.file.path);
        }
    }
    TellDone(job);
}

void ParallelConversion::TellDone(Job& job) {
    Tell(job);
    const FileReport report = job.prepared.report;
    const std::size_t index = job.index;
    PopHead();  // `job` is gone
    observer_.FileDone(index, report);
}

bool ParallelConversion::TellFailed(Job& job) {
    const std::exception_ptr error = job.error;
    const RunFile file = job.file;
    const std::size_t index = job.index;
    try {
        try {
            std::rethrow_exception(error);
        } catch (const EConversionStopped&) {
            return false;
        } catch (...) {
            RethrowNamingMemory(file.path);
        }
    } catch (const std::exception& failure) {
        PopHead();  // `job` is gone
        observer_.FileFailed(index, file, failure);
        return true;
    } catch (...) {
        return false;  // nothing to tell of it: it ends the run
    }
    return false;
}

void ParallelConversion::TellBinary(Job& job) {
    observer_.BinarySkipped(job.file);
    PopHead();
}

void ParallelConversion::WaitUntilDone(Job& job) {
    WaitUntilDone(job, job);
}

// While `job` is waited for, `shown` (the file at the head) is the one whose progress is
// told. Only the file waited for wakes this thread.
void ParallelConversion::WaitUntilDone(Job& job, Job& shown) {
    std::unique_lock lock(mutex_);
    awaited_ = &job;
    while (!done_.wait_for(lock, kReportEvery, [&job] { return job.done; })) {
        lock.unlock();
        observer_.FileProgress(shown.index, shown.read.load(std::memory_order_relaxed),
                               shown.size.load(std::memory_order_relaxed));
        if (observer_.StopWanted()) {
            lock.lock();
            awaited_ = nullptr;
            lock.unlock();
            Stop();
        }
        lock.lock();
    }
    awaited_ = nullptr;
}

// With every place taken, the caller waits for the file halfway along rather than for the
// head, so that it is woken once for half a window of files, not once for each.
void ParallelConversion::WaitForHalfTheWindow() {
    Job& head = *in_flight_.front();
    if (head.binary) {
        return;
    }
    Tell(head);
    for (std::size_t at = in_flight_.size() / 2; at > 0; --at) {
        Job& job = *in_flight_[at];
        if (!job.binary) {
            WaitUntilDone(job, head);
            return;
        }
    }
}

void ParallelConversion::Stop() {
    ReportCommitted();
    throw EConversionStopped();
}

// The file a worker is putting in place is finished, and told as done like those before
// it; nothing after it is touched.
void ParallelConversion::ReportCommitted() {
    ended_ = true;
    Abort();
    while (!in_flight_.empty()) {
        Job& job = *in_flight_.front();
        if (job.binary) {
            TellBinary(job);
            continue;
        }
        {
            std::unique_lock lock(mutex_);
            awaited_ = &job;
            done_.wait(lock, [&job] { return job.done || !job.queued; });
            awaited_ = nullptr;
            if (!job.committed && !(keeps_going_ && job.error)) {
                break;
            }
        }
        if (!job.committed) {
            if (!TellFailed(job)) {
                break;
            }
            continue;
        }
        TellDone(job);
    }
}

void ParallelConversion::Work() {
    for (;;) {
        Job* job = nullptr;
        {
            std::unique_lock lock(mutex_);
            ++sleeping_;
            queued_.wait(lock, [this] { return closing_ || !queue_.empty(); });
            --sleeping_;
            if (queue_.empty()) {
                return;
            }
            job = queue_.front();
            queue_.pop_front();
        }
        Prepare(*job);
        PutInPlaceInTurn(*job);
    }
}

void ParallelConversion::Prepare(Job& job) {
    if (abort_) {
        return;
    }
    WorkerWatch watch(job.read, job.size, abort_);
    const Unchanged unchanged = job.file.walked ? Unchanged::Left : Unchanged::Written;
    try {
        job.prepared = PrepareFile(*job.source, steps_, watch, job.index, unchanged);
    } catch (...) {
        job.error = std::current_exception();
    }
}

// No worker waits for a turn: a file prepared before its turn is left ready, and whoever
// puts the file before it in place (or finds the turn at it) puts it in place next, and
// every ready file after it, on the same thread. So the turn passes without a thread woken
// for it, and a worker goes on preparing the next file at once. A run that has failed or
// is stopped puts nothing more in place: each file is closed as it comes, in turn or not.
void ParallelConversion::PutInPlaceInTurn(Job& job) {
    std::unique_lock lock(mutex_);
    job.ready = true;
    for (Job* at = &job; at != nullptr;) {
        if (turn_ != at->turn && !abort_ && !failed_) {
            at->claimed = false;
            return;  // not its turn yet: put in place by whoever passes the turn to it
        }
        at->claimed = true;
        if (turn_ == at->turn && !abort_ && !failed_ && !at->error) {
            lock.unlock();
            try {
                CommitFile(at->prepared);
                at->committed = true;
            } catch (...) {
                at->error = std::current_exception();
            }
            lock.lock();
        }
        failed_ = failed_ || (at->error && !keeps_going_);
        if (turn_ == at->turn) {
            ++turn_;
        }
        // Read while `at` is not done: until then the caller drops neither it nor the next.
        Job* next = at->next_turn;
        if (next != nullptr && next->ready && !next->claimed) {
            next->claimed = true;
        } else {
            next = nullptr;
        }
        CloseAndTellDone(*at, lock);
        at = next;
    }
}

// Closing the file lets go of its lock, for a later file of the run that is the same: that
// one is opened only once this one is done. The next file may go in place meanwhile.
void ParallelConversion::CloseAndTellDone(Job& job, std::unique_lock<std::mutex>& lock) {
    lock.unlock();
    job.prepared.output.reset();
    job.source.reset();
    lock.lock();
    job.done = true;
    if (last_queued_ == &job) {
        last_queued_ = nullptr;
    }
    if (awaited_ == &job) {
        done_.notify_all();
    }
}

}  // namespace quorvex
