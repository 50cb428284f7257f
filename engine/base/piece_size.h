#pragma once

#include <cstddef>

namespace quorvex {

// How much content is read, replaced and converted at a time: large enough that system
// calls cost little, small enough that the buffers stay in the processor's caches and a
// file of any size converts in the same memory.
inline constexpr std::size_t kPieceSize = std::size_t{1} << 20;

// The most replaced content handed on at a time. A replacement far longer than its search
// text can turn one piece into many times its size; the result then goes on in chunks of
// this size, so that a conversion's memory does not depend on the lengths of the texts.
inline constexpr std::size_t kReplacedChunkSize = std::size_t{4} << 20;

// The most decoded text a pattern's match may need at once: a match not decided within it
// (one still growing at its end) fails the file rather than hold more.
inline constexpr std::size_t kPatternWindow = std::size_t{8} << 20;

// How much of the content a diff keeps after reading it, to show hunks without reading them
// again: a file of this size or less is read once.
inline constexpr std::size_t kDiffRecentContent = std::size_t{8} << 20;

}  // namespace quorvex
