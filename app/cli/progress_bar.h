#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace quorvex::cli {

// A one-line progress bar on a terminal's standard error. It appears only once a run has
// taken longer than about half a second, and never when standard error is no terminal.
// Lines printed through Print() are kept clear of it.
class ProgressBar {
  public:
    explicit ProgressBar(std::size_t total);
    ProgressBar(const ProgressBar&) = delete;
    ProgressBar& operator=(const ProgressBar&) = delete;
    ~ProgressBar();

    void FileStarted(std::size_t index, const std::string& path);
    // Runs `print` with the bar erased, then draws the bar again.
    void Print(const std::function<void()>& print);
    // Erases the bar for good.
    void Stop();

  private:
    void Run();
    void Draw();
    void Erase();

    const std::size_t total_;
    const bool enabled_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::size_t current_ = 0;
    std::string current_path_;
    bool visible_ = false;
    bool stopping_ = false;
    std::thread painter_;
};

}  // namespace quorvex::cli
