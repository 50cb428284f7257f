/*
 * Paints a status line on standard error from a thread of its own. FileStarted only records the
 * position and path; Run draws them at intervals once the first delay is over. One mutex guards
 * this state and the drawing, so Print can erase the bar, write and redraw it without the painter
 * cutting in.
 */
#include "progress_bar.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>

#include "base/shown_name.h"

namespace quorvex::cli {
namespace {

constexpr auto kDelay = std::chrono::milliseconds(500);
constexpr auto kRefresh = std::chrono::milliseconds(100);

int TerminalWidth() {
    winsize size{};
    if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) {
        return size.ws_col;
    }
    return 80;
}

}  // namespace

// Requiring a total above zero also keeps Draw from dividing by zero. When disabled, no thread
// starts and the bar never becomes visible.
ProgressBar::ProgressBar(std::size_t total)
    : total_(total), enabled_(::isatty(STDERR_FILENO) == 1 && total > 0) {
    if (enabled_) {
        painter_ = std::thread([this] { Run(); });
    }
}

ProgressBar::~ProgressBar() {
    Stop();
}

void ProgressBar::FileStarted(std::size_t index, const std::string& path) {
    std::lock_guard lock(mutex_);
    current_ = index;
    current_path_ = ShownName(path);
}

void ProgressBar::Print(const std::function<void()>& print) {
    std::lock_guard lock(mutex_);
    if (visible_) {
        Erase();
    }
    print();
    // Flushed before the bar is redrawn, so that buffered lines do not land on top of it.
    std::fflush(stdout);
    if (visible_) {
        Draw();
    }
}

// The lock is released before the join because Run needs it to wake and return; holding it would
// deadlock. A second call, as from the destructor, finds no thread to join and no bar to erase.
void ProgressBar::Stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (painter_.joinable()) {
        painter_.join();
    }
    std::lock_guard lock(mutex_);
    if (visible_) {
        Erase();
        visible_ = false;
    }
}

void ProgressBar::Run() {
    std::unique_lock lock(mutex_);
    // True means the run stopped within the delay, so nothing is ever drawn. The wait gives up the
    // lock meanwhile.
    if (wake_.wait_for(lock, kDelay, [this] { return stopping_; })) {
        return;
    }
    visible_ = true;
    while (!stopping_) {
        Draw();
        wake_.wait_for(lock, kRefresh, [this] { return stopping_; });
    }
}

void ProgressBar::Draw() {
    const int width = TerminalWidth();
    const int bar_width = width >= 60 ? 30 : 10;
    // Counts the files before the current one: index 5 of 10 fills 15 of 30 cells while the
    // counter reads 6/10. The index must not exceed the total, or the number of dashes below turns
    // negative.
    const int filled = static_cast<int>(bar_width * current_ / total_);
    std::string line = "\r[";
    line.append(static_cast<std::size_t>(filled), '#');
    line.append(static_cast<std::size_t>(bar_width - filled), '-');
    line += "] " + std::to_string(current_ + 1) + "/" + std::to_string(total_) + " ";
    // Keep to one line: the path's tail is what tells files apart.
    const std::size_t room = width > static_cast<int>(line.size()) + 1
                                 ? static_cast<std::size_t>(width) - line.size() - 1
                                 : 0;
    std::string shown = current_path_;
    if (shown.size() > room) {
        // With room for 20, a path of 30 bytes becomes "..." and its last 17 bytes.
        shown = room > 3 ? "..." + shown.substr(shown.size() - (room - 3)) : "";
    }
    line += shown;
    // Clears what a longer earlier line left to the right.
    line += "\x1b[K";
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
}

void ProgressBar::Erase() {
    std::fputs("\r\x1b[K", stderr);
    std::fflush(stderr);
}

}  // namespace quorvex::cli
