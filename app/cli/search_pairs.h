#pragma once

#include <functional>
#include <stdexcept>

#include "cli_options.h"
#include "search/replace.h"

namespace quorvex::cli {

// Pairs the command line cannot make; the message says why.
class EBadPairs : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The pairs of a run: the i-th --find with the i-th --replace (none: an empty replacement),
// then those of the --pairs file. No pair at all leaves every file's text as it is.
// `stop_wanted` ends a wait for pairs on standard input (EPairsInputStopped).
SearchPairs CollectPairs(const Options& options, const std::function<bool()>& stop_wanted);

}  // namespace quorvex::cli
