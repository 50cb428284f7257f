#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace quorvex::cli {

// The most a --pairs file may hold: far more than any list of pairs a person keeps, far
// less than would strain memory.
inline constexpr std::size_t kMaxPairsFileSize = 16 * 1024 * 1024;

// The bytes of a --pairs file: a regular file, or standard input for "-". Whatever else
// the name leads to (a fifo, a device, a folder) is refused without waiting on it, and so
// is more than kMaxPairsFileSize bytes. While standard input has nothing to read,
// `stop_wanted` is asked now and then; true ends the wait with EPairsInputStopped. Throws
// EBadPairs saying what is wrong.
std::string ReadPairsInput(const std::string& name, const std::function<bool()>& stop_wanted);

// A stop signal came while waiting for the pairs on standard input.
struct EPairsInputStopped {};

}  // namespace quorvex::cli
