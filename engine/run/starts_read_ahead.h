#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "pump/file_report.h"
#include "pump/run_file.h"
#include "run/listed_files.h"
#include "run/worker_pool.h"

namespace quorvex {

// The walk's reading of each walked file's start (what tells a binary file, and a small one
// the run may leave alone) done on several threads ahead of the run: the walk only lists its
// folders (WalkOptions::leave_unread), and the files come out to `visit`, on the caller's
// thread and in walk order, as the walk that reads them would have handed them on. A file
// gone by the time it is read is passed over, as the walk passes it over; a file that
// cannot be read ends the run in its place, the files before it handed on first.
class StartsReadAhead {
  public:
    using Visit = std::function<void(const RunFile& file, const FoundFile& found)>;
    // Whether the run leaves a file alone, and its report then, from what was read of it:
    // asked on the worker that read it, so that the caller's thread, which hands the files
    // on one by one, does not search every start itself (FoundFile::settled).
    using Settle =
        std::function<std::optional<FileReport>(const RunFile& file, const FoundFile& found)>;

    // Throws std::system_error when not even one thread can be started.
    StartsReadAhead(unsigned threads, Visit visit, Settle settle = {});
    ~StartsReadAhead();
    StartsReadAhead(const StartsReadAhead&) = delete;
    StartsReadAhead& operator=(const StartsReadAhead&) = delete;

    // Takes the next file; one the walk left unread is read on a worker. Hands on the files
    // whose start is read, in order, and waits for them while too many are ahead.
    void Add(const RunFile& file, const FoundFile& found);
    // Hands on every file taken.
    void Finish();
    // A file that could not be read, or `visit`, threw: nothing more is handed on.
    bool Ended() const { return ended_; }

  private:
    struct Item;

    void Read(Item& item);
    void SettleRead(Item& item);
    void HandBatch();
    void HandOnReady(bool wait);
    void HandOnHead();

    Visit visit_;
    Settle settle_;
    WorkerPool workers_;
    std::mutex mutex_;
    std::condition_variable read_;
    std::deque<std::unique_ptr<Item>> items_;  // in walk order
    std::size_t most_ahead_;
    static constexpr std::size_t kBatch = 32;
    std::vector<Item*> batch_;  // read, not yet handed to a worker
    std::atomic<bool> abort_ = false;
    bool ended_ = false;
};

}  // namespace quorvex
