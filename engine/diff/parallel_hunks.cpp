/*
 * Gathers parts of hunks into jobs, has worker threads read and write them out as text, and passes
 * the results to the sink in the order the parts came. Add fills the pending job and Dispatch
 * queues it; a worker takes it in Work and marks it done, and WriteDone, on the caller's thread,
 * hands its output on. The mutex guards both queues, the done flags and the stopping flag. Finish
 * must follow the last Add, since the destructor only abandons what is left.
 */
#include "diff/parallel_hunks.h"

#include <chrono>

#include "base/stream_errors.h"
#include "diff/source_content.h"
#include "files/file_io.h"
#include "search/pattern_errors.h"

namespace quorvex {
namespace {

// Stretches between parts that a job reads along rather than begin another job.
constexpr std::size_t kGapCopied = std::size_t{64} << 10;
// How often the caller's thread, waiting for a job, looks whether a stop is wanted.
constexpr std::chrono::milliseconds kStopLook{50};
// Content a worker replaces and decodes at a time: its buffers take several times as much,
// for each worker.
constexpr std::size_t kWorkerPiece = std::size_t{64} << 10;

// Only ever lowers the piece size: 1 MiB becomes 64 KiB, while 16 KiB stays. Parts shown on the
// caller's thread keep the full settings.
PartSettings ForWorkers(PartSettings settings) {
    settings.piece_size = std::min(settings.piece_size, kWorkerPiece);
    return settings;
}

}  // namespace

// Owned by jobs_ from dispatch until written; waiting_ holds bare pointers to it. Between taking
// it and setting `done`, its worker alone touches the content, output and failure, so these need
// no lock.
struct ParallelHunks::Job {
    std::vector<HunkPart> parts;
    // The content bytes [content_at, content_end) its parts need, read by the worker.
    std::uint64_t content_at = 0;
    std::uint64_t content_end = 0;
    std::string content;
    std::string output;
    std::exception_ptr failure;
    bool done = false;
};

// A job's copy of its parts' content.
class ParallelHunks::JobContent final : public PartContent {
  public:
    explicit JobContent(const Job& job) : job_(job) {}
    // `at` counts from the content's start, not the job's: with content_at 5000, a read at 5200
    // begins at index 200. A read past the job's end comes back shorter.
    std::string_view Read(std::uint64_t at, std::size_t size) override {
        return std::string_view(job_.content)
            .substr(static_cast<std::size_t>(at - job_.content_at), size);
    }

  private:
    const Job& job_;
};

// The content is taken to run to the file's end, so the size difference is what precedes it: 1003
// bytes with 1000 of content start at 3.
ParallelHunks::ParallelHunks(const PartSettings& settings, const ParallelSizes& sizes,
                             SourceFile& source, DiffSink sink, std::function<void()> stop_if_asked)
    : settings_(settings),
      worker_settings_(ForWorkers(settings)),
      sizes_(sizes),
      source_(source),
      content_start_(static_cast<std::uint64_t>(source.Status().st_size) - source.ContentSize()),
      path_(source.Location().Listed()),
      sink_(std::move(sink)),
      stop_if_asked_(std::move(stop_if_asked)) {
    try {
        for (unsigned i = 0; i < sizes_.workers; ++i) {
            workers_.emplace_back([this] { Work(); });
        }
    } catch (...) {
        // The destructor does not run when a constructor throws, and destroying a thread still
        // joinable would end the program.
        Stop();
        throw;
    }
}

ParallelHunks::~ParallelHunks() {
    Stop();
}

void ParallelHunks::Stop() {
    {
        const std::lock_guard lock(mutex_);
        // Set under the lock, so that a worker about to wait cannot miss the wake-up. `abandon_`
        // is for workers in the midst of a part, which look at it without the lock.
        stopping_ = true;
    }
    abandon_ = true;
    work_ready_.notify_all();
    for (std::thread& worker : workers_) {
        worker.join();
    }
    workers_.clear();
}

std::uint64_t ParallelHunks::LeadFor(const HunkPart& part) const {
    if (part.past_cut_off || settings_.conversion->match.OnBytes()) {
        return 0;
    }
    return std::min<std::uint64_t>(part.begin, kLeadIn);
}

void ParallelHunks::Add(const HunkPart& part) {
    const std::uint64_t from = part.begin - LeadFor(part);
    // With jobs of 1 MiB, a part from 950 KiB to 1.5 MiB joins a job that ends at 900 KiB: the gap
    // is under 64 KiB and the whole under 2 MiB.
    if (pending_ && (from > pending_->content_end + kGapCopied ||
                     part.end - pending_->content_at > 2 * sizes_.job)) {
        Dispatch();  // the part does not go on from the job's content, or would make it long
    }
    if (!pending_) {
        if (part.end - from > 4 * sizes_.job) {
            ShowHere(part);
            return;
        }
        pending_ = NewJob();
        pending_->content_at = from;
        pending_->content_end = from;
    }
    // A part's lead may overlap the part before it, so the end must never move back.
    pending_->content_end = std::max(pending_->content_end, part.end);
    pending_->parts.push_back(part);
    if (pending_->content_end - pending_->content_at >= sizes_.job) {
        Dispatch();
    }
}

void ParallelHunks::Finish() {
    if (pending_) {
        Dispatch();
    }
    WriteDone(0);
}

void ParallelHunks::Dispatch() {
    {
        const std::lock_guard lock(mutex_);
        // The pointer is taken before the move empties pending_. It stays good because WriteDone
        // removes a job only once its worker has finished it.
        waiting_.push_back(pending_.get());
        jobs_.push_back(std::move(pending_));
    }
    work_ready_.notify_one();
    WriteDone(static_cast<std::size_t>(sizes_.workers) + 2);
}

void ParallelHunks::WriteDone(std::size_t most_left) {
    for (;;) {
        std::unique_ptr<Job> job;
        {
            std::unique_lock lock(mutex_);
            if (jobs_.empty()) {
                return;
            }
            // Jobs done at the front are written whatever the count; an unfinished one is waited
            // for only when more than `most_left` remain. With 4 workers Dispatch passes 6, so a
            // seventh job makes the caller wait.
            if (!jobs_.front()->done) {
                if (jobs_.size() <= most_left) {
                    return;
                }
                if (!job_done_.wait_for(lock, kStopLook, [this] { return jobs_.front()->done; })) {
                    // Asking may throw or take time, so the workers get the mutex back first.
                    lock.unlock();
                    stop_if_asked_();
                    continue;
                }
            }
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        if (job->failure) {
            // Earlier jobs are written by now; whatever this one wrote before failing is dropped.
            std::rethrow_exception(job->failure);
        }
        if (!job->output.empty()) {
            sink_(job->output);
        }
        Recycle(std::move(job));
        stop_if_asked_();
    }
}

// Jobs written are used again, with the room their content and text took: each would
// otherwise be new memory, which costs a page fault for every 4 KiB of it.
std::unique_ptr<ParallelHunks::Job> ParallelHunks::NewJob() {
    if (spare_.empty()) {
        return std::make_unique<Job>();
    }
    std::unique_ptr<Job> job = std::move(spare_.back());
    spare_.pop_back();
    return job;
}

void ParallelHunks::Recycle(std::unique_ptr<Job> job) {
    job->parts.clear();
    job->content.clear();
    job->output.clear();
    // `failure` needs no reset, as a job that has one is never recycled; Add sets the content's
    // bounds anew.
    job->done = false;
    spare_.push_back(std::move(job));
}

void ParallelHunks::ShowHere(const HunkPart& part) {
    // This part goes straight to the sink, so all earlier output must be there first.
    WriteDone(0);
    if (!here_) {
        here_ = std::make_unique<PartWriter>(settings_, sink_);
        here_content_ = std::make_unique<SourceContent>(source_, sizes_.piece);
    }
    here_->Write(part, *here_content_, stop_if_asked_);
}

// On the worker, beside the caller's reading of the file.
void ParallelHunks::ReadContent(Job& job) {
    const auto size = static_cast<std::size_t>(job.content_end - job.content_at);
    job.content.resize(size);
    const auto offset = static_cast<off_t>(content_start_ + job.content_at);
    if (size > 0 && !ReadExactlyAt(source_.Descriptor(), job.content.data(), size, offset)) {
        throw ReadError(path_, errno);
    }
    read_again_ += size;
}

void ParallelHunks::Work() {
    std::string* output = nullptr;
    // One writer serves all of a worker's jobs; `output` is pointed at each job's own text before
    // it writes.
    PartWriter writer(worker_settings_, [&output](std::string_view text) { output->append(text); });
    const std::function<void()> stop_if_asked = [this] {
        if (abandon_) {
            throw EConversionStopped();
        }
    };
    for (;;) {
        Job* job = nullptr;
        {
            std::unique_lock lock(mutex_);
            work_ready_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
            if (stopping_) {
                return;
            }
            job = waiting_.front();
            waiting_.pop_front();
        }
        output = &job->output;
        try {
            ReadContent(*job);
            JobContent content(*job);
            for (const HunkPart& part : job->parts) {
                writer.Write(part, content, stop_if_asked);
            }
        } catch (const EPatternFailure& failure) {
            // An exception leaving the thread would end the program, so each is kept for WriteDone
            // to rethrow on the caller's thread; pattern failures gain the path here.
            job->failure = std::make_exception_ptr(MatchError(path_, failure.what()));
        } catch (...) {
            job->failure = std::current_exception();
        }
        {
            const std::lock_guard lock(mutex_);
            // From here the caller may write and reuse the job, so the worker must not touch it
            // again.
            job->done = true;
        }
        job_done_.notify_all();
    }
}

}  // namespace quorvex
