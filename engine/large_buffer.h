#pragma once

#include <cstddef>
#include <string>

namespace quorvex {

// Reserves room for `size` bytes. Large buffers are backed by huge pages where the system
// allows it: faulting in a whole file's worth of 4 KiB pages costs more than reading it.
void ReserveLarge(std::string& buffer, std::size_t size);

// Makes the buffer `size` bytes long (contents unspecified), as ReserveLarge does.
void ResizeLarge(std::string& buffer, std::size_t size);

}  // namespace quorvex
