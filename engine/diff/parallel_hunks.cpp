#include "diff/parallel_hunks.h"

#include <chrono>

#include "base/stream_errors.h"
#include "diff/source_content.h"
#include "files/file_io.h"
#include "search/pattern_errors.h"

namespace quorvex {
namespace {

// Stretches between parts that a job copies along rather than begin another job.
constexpr std::size_t kGapCopied = std::size_t{64} << 10;
// How often the caller's thread, waiting for a job, looks whether a stop is wanted.
constexpr std::chrono::milliseconds kStopLook{50};
// Content a worker replaces and decodes at a time: its buffers take several times as much,
// for each worker.
constexpr std::size_t kWorkerPiece = std::size_t{64} << 10;

PartSettings ForWorkers(PartSettings settings) {
    settings.piece_size = std::min(settings.piece_size, kWorkerPiece);
    return settings;
}

}  // namespace

struct ParallelHunks::Job {
    std::vector<HunkPart> parts;
    bool held = false;  // `content` holds the parts' bytes, from `content_at` on
    std::uint64_t content_at = 0;
    std::string content;
    std::string output;
    std::exception_ptr failure;
    bool done = false;

    std::uint64_t ContentEnd() const { return content_at + content.size(); }
};

// A job's copy of its parts' content.
class ParallelHunks::JobContent final : public PartContent {
  public:
    explicit JobContent(const Job& job) : job_(job) {}
    std::string_view Read(std::uint64_t at, std::size_t size) override {
        return std::string_view(job_.content)
            .substr(static_cast<std::size_t>(at - job_.content_at), size);
    }

  private:
    const Job& job_;
};

// A part's content read from the file by a worker, beside the caller's reading.
class ParallelHunks::FileContent final : public PartContent {
  public:
    explicit FileContent(ParallelHunks& hunks) : hunks_(hunks) {}
    std::string_view Read(std::uint64_t at, std::size_t size) override {
        window_.resize(size);
        const auto offset = static_cast<off_t>(hunks_.content_start_ + at);
        if (size > 0 && !ReadExactlyAt(hunks_.source_.Descriptor(), window_.data(), size, offset)) {
            throw ReadError(hunks_.path_, errno);
        }
        hunks_.read_again_ += size;
        return window_;
    }

  private:
    ParallelHunks& hunks_;
    std::string window_;
};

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
    if (pending_ &&
        (from > pending_->ContentEnd() + kGapCopied || !Holds(pending_->ContentEnd(), part.end))) {
        Dispatch();  // the part does not go on from the job's content
    }
    if (!pending_ && !Holds(from, part.end)) {
        if (part.end - from > 4 * sizes_.job) {
            ShowHere(part);
            return;
        }
        pending_ = std::make_unique<Job>();
        pending_->parts.push_back(part);
        Dispatch();
        return;
    }
    if (!pending_) {
        pending_ = std::make_unique<Job>();
        pending_->held = true;
        pending_->content_at = from;
    }
    const std::uint64_t copy_from = pending_->ContentEnd();
    if (part.end > copy_from) {
        source_.ReadContentAt(copy_from, static_cast<std::size_t>(part.end - copy_from), scratch_);
        pending_->content += scratch_;
    }
    pending_->parts.push_back(part);
    if (pending_->content.size() >= sizes_.job) {
        Dispatch();
    }
}

bool ParallelHunks::Holds(std::uint64_t begin, std::uint64_t end) const {
    return end - begin <= 2 * sizes_.job &&
           source_.HoldsRecently(begin, static_cast<std::size_t>(end - begin));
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
            if (!jobs_.front()->done) {
                if (jobs_.size() <= most_left) {
                    return;
                }
                if (!job_done_.wait_for(lock, kStopLook, [this] { return jobs_.front()->done; })) {
                    lock.unlock();
                    stop_if_asked_();
                    continue;
                }
            }
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        if (job->failure) {
            std::rethrow_exception(job->failure);
        }
        if (!job->output.empty()) {
            sink_(job->output);
        }
    }
}

void ParallelHunks::ShowHere(const HunkPart& part) {
    WriteDone(0);
    if (!here_) {
        here_ = std::make_unique<PartWriter>(settings_, sink_);
        here_content_ = std::make_unique<SourceContent>(source_, sizes_.piece);
    }
    here_->Write(part, *here_content_, stop_if_asked_);
}

void ParallelHunks::Work() {
    std::string* output = nullptr;
    PartWriter writer(worker_settings_, [&output](std::string_view text) { output->append(text); });
    FileContent from_file(*this);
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
            JobContent held(*job);
            PartContent& content = job->held ? static_cast<PartContent&>(held) : from_file;
            for (const HunkPart& part : job->parts) {
                writer.Write(part, content, stop_if_asked);
            }
        } catch (const EPatternFailure& failure) {
            job->failure = std::make_exception_ptr(MatchError(path_, failure.what()));
        } catch (...) {
            job->failure = std::current_exception();
        }
        {
            const std::lock_guard lock(mutex_);
            job->done = true;
        }
        job_done_.notify_all();
    }
}

}  // namespace quorvex
