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
    friend struct ByteSearchKernels;
    using FilterScan = std::size_t (ByteSearcher::*)(const char* haystack, std::size_t from,
                                                     std::size_t end);

    template <FilterScan filter_find>
    std::size_t FindWith(const char* haystack, std::size_t from, std::size_t end);
#if defined(__SSE2__)
    // Sixteen candidates at a time, then byte by byte for those too near the end.
    std::size_t FilterFindSse2(const char* haystack, std::size_t from, std::size_t end);
#endif
    std::size_t FilterFindBytewise(const char* haystack, std::size_t from, std::size_t end);
    // The byte-wise filter from `i` on, in a search that started at `from`.
    std::size_t FilterFindBytewiseFrom(const char* haystack, std::size_t from, std::size_t i,
                                       std::size_t end);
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
