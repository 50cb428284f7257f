/*
 * Keeps one list of rules per folder on a stack and asks the lists from the top down, each about
 * the path as seen from its own folder, until one decides.
 */
#include "walk/ignore_files.h"

#include <utility>

namespace quorvex {

void IgnoreFiles::Push(std::string_view folder, IgnoreRuleList rules) {
    // Counted before the list is moved from; Pop takes the same number off again and needs a level
    // to be there.
    rules_held_ += rules.size();
    levels_.push_back({std::string(folder), std::move(rules)});
}

void IgnoreFiles::Pop() {
    rules_held_ -= levels_.back().rules.size();
    levels_.pop_back();
}

Verdict IgnoreFiles::Judge(const std::string& path) const {
    const bool is_folder = path.ends_with('/');
    const std::string_view entry =
        std::string_view(path).substr(0, path.size() - (is_folder ? 1 : 0));
    for (auto level = levels_.rbegin(); level != levels_.rend(); ++level) {
        if (level->rules.empty()) {
            continue;
        }
        std::string_view below = entry;
        if (!level->folder.empty()) {
            // The "/" check keeps rules of "a/b" from reaching "a/bc".
            if (!entry.starts_with(level->folder) || entry.size() <= level->folder.size() ||
                entry[level->folder.size()] != '/') {
                continue;
            }
            below.remove_prefix(level->folder.size() + 1);
        }
        if (const std::optional<bool> ignored = level->rules.Decide(below, is_folder)) {
            return *ignored ? Verdict::Ignored : Verdict::Kept;
        }
    }
    return Verdict::Silent;
}

}  // namespace quorvex
