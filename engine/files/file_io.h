#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string_view>

namespace quorvex {

// Reads exactly `size` bytes at `offset`; false when the file ends early (errno is 0 then)
// or reading fails (errno says why).
bool ReadExactlyAt(int fd, char* buffer, std::size_t size, off_t offset);

// Writes all of `data` at `offset`; false when writing fails or stops short, with errno
// saying why.
bool WriteAllAt(int fd, std::string_view data, off_t offset);

}  // namespace quorvex
