#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quorvex {

// Whether bytes produced in order are, so far, the bytes of an open file from its start:
// each piece is compared with the file's bytes at the same place, read as needed, until the
// first difference (after which nothing more is read). A file that cannot be read counts as
// different, so that the safe thing, writing it, is done.
class SameContent {
  public:
    SameContent(int descriptor, std::uint64_t size) : fd_(descriptor), size_(size) {}

    void Compare(std::string_view produced);
    // True when the bytes produced are the whole file: every one matched, none is missing.
    bool Same() const { return same_ && compared_ == size_; }
    // True while every byte produced matched.
    bool SameSoFar() const { return same_; }

  private:
    int fd_;
    std::uint64_t size_;
    std::uint64_t compared_ = 0;
    bool same_ = true;
    std::string original_;
};

}  // namespace quorvex
