#pragma once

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
SearchPairs CollectPairs(const Options& options);

}  // namespace quorvex::cli
