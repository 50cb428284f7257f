#include "run/starts_read_ahead.h"

#include <optional>

#include "walk/content_kind.h"

namespace quorvex {

struct StartsReadAhead::Item {
    RunFile file;
    FoundFile found;
    std::string start;
    bool gone = false;  // no regular file there by the time it was read
    std::optional<FileReport> left_alone;
    std::exception_ptr error;
    bool done = false;  // guarded by the mutex
};

// Enough files ahead to keep every worker busy while the caller hands one on; each holds a
// small file's start at most.
StartsReadAhead::StartsReadAhead(unsigned threads, Visit visit, Settle settle)
    : visit_(std::move(visit)),
      settle_(std::move(settle)),
      workers_(threads, 1),
      most_ahead_(64 * workers_.Most()) {}

StartsReadAhead::~StartsReadAhead() {
    abort_ = true;
    HandBatch();  // so that every item taken is let go of by a worker
    workers_.Join();
}

void StartsReadAhead::Add(const RunFile& file, const FoundFile& found) {
    if (ended_) {
        return;
    }
    while (items_.size() >= most_ahead_) {
        HandOnReady(true);
    }
    auto item = std::make_unique<Item>();
    item->file = file;
    item->found = found;
    Item& added = *item;
    const bool unread = found.unread;
    if (!unread) {
        added.done = true;
    }
    items_.push_back(std::move(item));
    if (unread) {
        batch_.push_back(&added);
        if (batch_.size() == kBatch) {
            HandBatch();
        }
    }
    HandOnReady(false);
}

// Files go to the workers a few dozen at a time: one at a time, handing them on costs more
// than reading their starts.
void StartsReadAhead::HandBatch() {
    if (batch_.empty()) {
        return;
    }
    workers_.Hand([this, batch = std::move(batch_)] {
        for (Item* item : batch) {
            Read(*item);
        }
        std::lock_guard lock(mutex_);
        for (Item* item : batch) {
            item->done = true;
        }
        read_.notify_all();
    });
    batch_.clear();
}

void StartsReadAhead::Finish() {
    while (!ended_ && !items_.empty()) {
        HandOnReady(true);
    }
}

// On a worker: what the walk would have read of the file.
void StartsReadAhead::Read(Item& item) {
    if (abort_.load(std::memory_order_relaxed)) {
        item.gone = true;
        return;
    }
    try {
        std::optional<ContentStart> start =
            ReadContentKind(item.file.folder->get(), item.file.name, item.file.path);
        if (start) {
            item.found.binary = start->kind == ContentKind::Binary;
            item.file.seen = start->identity;
            const bool whole = start->bytes.size() < kWalkReadLength;
            item.start = std::move(start->bytes);
            item.found.whole = whole ? &item.start : nullptr;
            SettleRead(item);
        } else {
            item.gone = true;
        }
    } catch (...) {
        item.error = std::current_exception();
    }
}

void StartsReadAhead::SettleRead(Item& item) {
    if (!settle_ || item.found.binary) {
        return;
    }
    item.left_alone = settle_(item.file, item.found);
    item.found.settled = true;
    item.found.left_alone = item.left_alone ? &*item.left_alone : nullptr;
}

void StartsReadAhead::HandOnReady(bool wait) {
    while (!items_.empty()) {
        {
            std::unique_lock lock(mutex_);
            Item& head = *items_.front();
            if (wait && !head.done) {
                lock.unlock();
                HandBatch();  // the head may wait in the batch being made
                lock.lock();
            }
            if (wait) {
                read_.wait(lock, [&head] { return head.done; });
                wait = false;
            } else if (!head.done) {
                return;
            }
        }
        HandOnHead();
    }
}

void StartsReadAhead::HandOnHead() {
    std::unique_ptr<Item> head = std::move(items_.front());
    items_.pop_front();
    if (head->error) {
        ended_ = true;
        std::rethrow_exception(head->error);
    }
    if (head->gone) {
        return;
    }
    head->found.unread = false;
    try {
        visit_(head->file, head->found);
    } catch (...) {
        ended_ = true;
        throw;
    }
}

}  // namespace quorvex
