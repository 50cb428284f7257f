#include "walk/glob_filter.h"

#include <algorithm>
#include <stdexcept>

namespace quorvex {
namespace {

bool LeavesOut(const std::string& glob) {
    return glob.starts_with('!');
}

}  // namespace

GlobFilter::GlobFilter(const std::vector<std::string>& globs) {
    if (globs.empty()) {
        return;
    }
    rules_.emplace();
    for (const std::string& glob : globs) {
        if (glob.find('\n') != std::string::npos) {
            throw std::invalid_argument("The glob \"" + glob + "\" holds a line break");
        }
        // A "#" at its start would make the line a comment: it stands for itself here.
        rules_->Add(glob.starts_with('#') ? "\\" + glob : glob);
    }
    // With only !GLOBs every file is selected that none of them leaves out.
    only_leaving_out_ = std::all_of(globs.begin(), globs.end(), LeavesOut);
}

bool GlobFilter::Selects(const std::string& path) const {
    if (!rules_) {
        return true;
    }
    const std::optional<bool> hit = rules_->Decide(path, false);
    return hit ? *hit : only_leaving_out_;
}

}  // namespace quorvex
