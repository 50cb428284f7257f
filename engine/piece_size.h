#pragma once

#include <cstddef>

namespace quorvex {

// How much content is read, replaced and converted at a time: large enough that system
// calls cost little, small enough that the buffers stay in the processor's caches and a
// file of any size converts in the same memory.
inline constexpr std::size_t kPieceSize = std::size_t{1} << 20;

}  // namespace quorvex
