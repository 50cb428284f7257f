#pragma once

#include <functional>
#include <string_view>
#include <thread>

// Passes what the process and the processes it starts write to standard error through a
// pipe, line by line, dropping the lines `drop` picks; the rest reaches the original
// standard error as written. The web engine's sandboxed helper processes inherit standard
// error and write there what no setting of theirs can silence. Ended (or destroyed), the
// process's own standard error is the original again; helper processes still running keep
// writing into the filter until they end.
class StderrFilter {
  public:
    using Drop = std::function<bool(std::string_view line)>;

    // Filters from now on; when no pipe can be made, standard error is left as it is.
    explicit StderrFilter(Drop drop);
    ~StderrFilter();
    StderrFilter(const StderrFilter&) = delete;
    StderrFilter& operator=(const StderrFilter&) = delete;

    // The process's own standard error is the original again.
    void End();

  private:
    static void Forward(int from, int to, const Drop& drop);

    Drop drop_;
    int original_ = -1;
};
