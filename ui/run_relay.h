#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "pump/run_observer.h"

// Stands between a run on a thread of its own and an observer that belongs to the window's
// thread: what the run tells is kept, in order, and handed on when the window's thread asks;
// the run is told to stop once the window's thread has asked for that. Progress reports in
// between are kept as the latest one only, as a row shows only the latest share. Whether
// the run keeps going after a failure is the shown observer's to say, asked once here.
class RunRelay final : public quorvex::RunObserver {
  public:
    explicit RunRelay(quorvex::RunObserver& shown);

    // Called by the run.
    void FileStarted(std::size_t index, const quorvex::RunFile& file) override;
    void BinarySkipped(const quorvex::RunFile& file) override;
    void FileProgress(std::size_t index, std::uint64_t done, std::uint64_t total) override;
    void FileDone(std::size_t index, const quorvex::FileReport& report) override;
    void FileFailed(std::size_t index, const quorvex::RunFile& file,
                    const std::exception& error) override;
    bool KeepsGoing() const override { return keeps_going_; }
    bool StopWanted() override;

    // Called on the window's thread.
    // Tells the shown observer what the run has told since the last call.
    void HandOn();
    void AskToStop();

  private:
    enum class Kind { kStarted, kBinary, kDone, kFailed };
    struct Told {
        Kind kind;
        std::size_t index = 0;
        quorvex::RunFile file;
        quorvex::FileReport report;
        std::string error = {};  // of a file failed
    };
    struct Progress {
        std::size_t index;
        std::uint64_t done;
        std::uint64_t total;
    };

    void Keep(Told told);

    quorvex::RunObserver& shown_;
    const bool keeps_going_;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::vector<Told> told_;            // guarded by mutex_
    std::optional<Progress> progress_;  // guarded by mutex_; after everything in told_
    std::vector<Told> handing_;         // of the window's thread; reused
};
