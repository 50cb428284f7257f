#pragma once

#include "files/system_calls.h"

namespace quorvex {

// Closes a file descriptor when it goes out of scope, also when an exception passes.
class UniqueFd {
  public:
    explicit UniqueFd(int fd = -1) : fd_(fd) {}
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    UniqueFd(UniqueFd&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        if (this != &other) {
            Close();
            fd_ = other.fd_;
            other.fd_ = -1;
        }
        return *this;
    }
    ~UniqueFd() {
        if (fd_ >= 0) {
            Sys().close(fd_);
        }
    }

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    // Closes now and reports whether the close succeeded, for files being written.
    bool Close() {
        int fd = fd_;
        fd_ = -1;
        return fd < 0 || Sys().close(fd) == 0;
    }

  private:
    int fd_;
};

}  // namespace quorvex
