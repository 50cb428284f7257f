#pragma once

#include <sys/stat.h>

#include <cstdint>

namespace quorvex {

// Whether two statuses are of the same file, whatever its names.
inline bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// A file's attributes (STATX_ATTR_APPEND, STATX_ATTR_IMMUTABLE, ...) and which of them its
// file system reports; one that does not report an attribute leaves it unset.
struct FileAttributes {
    std::uint64_t set = 0;
    std::uint64_t reported = 0;

    bool Has(std::uint64_t attribute) const { return (set & reported & attribute) != 0; }
};

inline bool SameTime(const struct timespec& a, const struct timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

}  // namespace quorvex
