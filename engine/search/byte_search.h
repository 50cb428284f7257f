#pragma once

#include <cstddef>
#include <string_view>

namespace quorvex {

// Finds a byte string in a buffer. A vector filter on its first and last byte proposes
// candidates and memcmp checks them; should the filter keep proposing false candidates
// (more bytes compared than twice the bytes scanned), the search switches to glibc's
// memmem, which is linear on any input.
class ByteSearcher {
  public:
    explicit ByteSearcher(std::string_view needle) : needle_(needle) {}

    static constexpr std::size_t kNotFound = static_cast<std::size_t>(-1);

    // The first occurrence that starts at or after `from` and ends at or before `end`.
    std::size_t Find(const char* haystack, std::size_t from, std::size_t end);

    // Bytes looked at so far, scanning and comparing together.
    std::size_t Work() const { return scanned_ + compared_; }

  private:
    std::size_t FilterFind(const char* haystack, std::size_t from, std::size_t end);
    bool Verify(const char* candidate);
    bool FalseCandidatesTooCostly(std::size_t scanned_this_call) const;
    // Goes on with memmem from `reached`, for good.
    std::size_t SwitchToLinearSearch(const char* haystack, std::size_t from, std::size_t reached,
                                     std::size_t end);

    std::string_view needle_;
    std::size_t scanned_ = 0;
    std::size_t compared_ = 0;
    bool linear_fallback_ = false;
};

}  // namespace quorvex
