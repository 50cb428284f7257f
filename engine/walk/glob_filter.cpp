#include "walk/glob_filter.h"

#include <algorithm>
#include <stdexcept>

namespace quorvex {
namespace {

bool LeavesOut(const std::string& glob) {
    return glob.starts_with('!');
}

// A glob as a line of rules. A "#" at its start would make the line a comment, so it is
// escaped to stand for itself.
std::string RuleOf(const std::string& glob) {
    if (glob.find('\n') != std::string::npos) {
        throw std::invalid_argument("The glob \"" + glob + "\" holds a line break");
    }
    return (glob.starts_with('#') ? "\\" : "") + glob + "\n";
}

}  // namespace

GlobFilter::GlobFilter(const std::vector<std::string>& globs) {
    if (globs.empty()) {
        return;
    }
    std::string rules;
    for (const std::string& glob : globs) {
        rules += RuleOf(glob);
    }
    // With only !GLOBs every file is selected that none of them leaves out.
    patterns_.emplace(std::all_of(globs.begin(), globs.end(), LeavesOut));
    patterns_->Assign(rules);
}

bool GlobFilter::Selects(const std::string& path) const {
    return !patterns_ || patterns_->Hits(path);
}

}  // namespace quorvex
