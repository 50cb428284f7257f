/*
 * Queues what a run tells on its own thread and replays it to another observer on the thread that
 * calls HandOn. Reports other than progress go through Keep into one queue, in order; progress has
 * a single slot beside it. The stop request travels the other way, through an atomic flag.
 */
#include "run_relay.h"

#include <stdexcept>
#include <utility>

RunRelay::RunRelay(quorvex::RunObserver& shown) : shown_(shown), keeps_going_(shown.KeepsGoing()) {}

void RunRelay::Keep(Told told) {
    std::lock_guard lock(mutex_);
    // A report of progress is out of date once anything else has been told.
    progress_.reset();
    told_.push_back(std::move(told));
}

void RunRelay::FileStarted(std::size_t index, const quorvex::RunFile& file) {
    Keep({Kind::kStarted, index, file, {}});
}

void RunRelay::BinarySkipped(const quorvex::RunFile& file) {
    Keep({Kind::kBinary, 0, file, {}});
}

void RunRelay::FileProgress(std::size_t index, std::uint64_t done, std::uint64_t total) {
    std::lock_guard lock(mutex_);
    progress_ = Progress{index, done, total};
}

void RunRelay::FileDone(std::size_t index, const quorvex::FileReport& report) {
    Keep({Kind::kDone, index, {}, report});
}

void RunRelay::FileFailed(std::size_t index, const quorvex::RunFile& file,
                          const std::exception& error) {
    // Only the error's text is kept, as the exception object may be gone by the time HandOn runs.
    Keep({Kind::kFailed, index, file, {}, error.what()});
}

bool RunRelay::StopWanted() {
    return stop_.load(std::memory_order_relaxed);
}

void RunRelay::AskToStop() {
    stop_.store(true, std::memory_order_relaxed);
}

void RunRelay::HandOn() {
    std::optional<Progress> progress;
    {
        // The lock covers just the swap, so the run can go on telling while the shown observer is
        // being called.
        std::lock_guard lock(mutex_);
        handing_.swap(told_);
        progress = std::exchange(progress_, std::nullopt);
    }
    for (const Told& told : handing_) {
        switch (told.kind) {
            case Kind::kStarted:
                shown_.FileStarted(told.index, told.file);
                break;
            case Kind::kBinary:
                shown_.BinarySkipped(told.file);
                break;
            case Kind::kDone:
                shown_.FileDone(told.index, told.report);
                break;
            case Kind::kFailed:
                // The message is all the window shows of the failure.
                shown_.FileFailed(told.index, told.file, std::runtime_error(told.error));
                break;
        }
    }
    handing_.clear();
    // Comes last because Keep drops older progress: started, 5 done, 9 done is handed on as
    // started, then 9 done.
    if (progress) {
        shown_.FileProgress(progress->index, progress->done, progress->total);
    }
}
