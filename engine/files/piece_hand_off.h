#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "base/byte_buffer.h"

namespace quorvex {

// Pieces of a file handed from one thread to another in order: at most two wait, and the
// buffers go back to the side that fills them, so nothing is copied. What ends the work on
// either side (a failing system call, memory running out) is kept and handed to the other,
// which names the file it was at.
class PieceHandOff {
  public:
    // The filling side: waits for room, takes the bytes of `piece` and leaves a spare buffer
    // (empty, perhaps with room) in its place. False once the hand-off has failed or closed.
    bool Put(ByteBuffer& piece);
    // The filling side: no more pieces come.
    void End();
    // The filling side: waits until every piece put has been taken and done with; false
    // when the hand-off has failed.
    bool Drain();

    // The taking side: gives back the buffer `piece` held, which it is done with, and waits
    // for the next piece. False at the end, or once the hand-off has failed or closed.
    bool Take(ByteBuffer& piece);

    // Either side: what ended its work, a system call's errno value (0 for a file that
    // ended before its size) or what was thrown; the first failure is kept.
    void Fail(int error);
    void Fail(std::exception_ptr thrown);
    // Either side: it goes no further; every wait of the other side ends.
    void Close();
    // The errno value the failure stands for: a system call's own, ENOMEM for memory
    // running out, EIO for anything else; 0 for none.
    int Error();

  private:
    static constexpr std::size_t kMostWaiting = 2;

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<ByteBuffer> waiting_;
    std::vector<ByteBuffer> spare_;
    bool in_hand_ = false;  // the taking side works on a piece
    bool ended_ = false;
    bool closed_ = false;
    bool failed_ = false;
    int error_ = 0;
    std::exception_ptr thrown_;
};

// A thread of its own for one side of a hand-off; whatever `work` throws fails the
// hand-off. A system call that fails is told with Fail(errno) rather than thrown: throwing
// needs memory, which may be what ran short. Ending it closes the hand-off and waits for
// the thread. Throws std::system_error when no thread can be started.
class HandOffThread {
  public:
    HandOffThread(PieceHandOff& hand_off, std::function<void()> work);
    ~HandOffThread();
    HandOffThread(const HandOffThread&) = delete;
    HandOffThread& operator=(const HandOffThread&) = delete;

  private:
    PieceHandOff& hand_off_;
    std::thread thread_;
};

}  // namespace quorvex
