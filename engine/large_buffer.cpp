/*
 * Reserves string storage and, for big new allocations, asks the kernel for huge pages.
 */
#include "large_buffer.h"

#include <sys/mman.h>

#include <cstdint>

namespace quorvex {
namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;
constexpr std::size_t kWorthIt = 4 * kHugePage;

void AdviseHugePages(char* data, std::size_t size) {
    auto first = reinterpret_cast<std::uintptr_t>(data);
    auto last = first + size;
    // Rounds inward to whole huge pages: a buffer spanning 3 to 11 MiB gets advice for 4 to 10
    // MiB.
    auto aligned_first = (first + kHugePage - 1) & ~(kHugePage - 1);
    auto aligned_last = last & ~(kHugePage - 1);
    if (aligned_last > aligned_first) {
        // Advice only: where huge pages cannot be had, the buffer works as it is.
        ::madvise(reinterpret_cast<void*>(aligned_first), aligned_last - aligned_first,
                  MADV_HUGEPAGE);
    }
}

}  // namespace

void ReserveLarge(std::string& buffer, std::size_t size) {
    // Must be read before reserve() raises the capacity; storage that already suffices is not
    // advised again.
    const bool fresh = buffer.capacity() < size;
    buffer.reserve(size);
    if (fresh && size >= kWorthIt) {
        AdviseHugePages(buffer.data(), buffer.capacity());
    }
}

void ResizeLarge(std::string& buffer, std::size_t size) {
    ReserveLarge(buffer, size);
    // Comes after the advice because filling the new bytes touches their pages.
    buffer.resize(size);
}

}  // namespace quorvex
