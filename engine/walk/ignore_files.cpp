/*
 * Judges a path against a stack of rule levels by asking two lists that hold the same rules but
 * answer differently for an unmatched path. Push and Pop rebuild both lists, but only when the
 * level concerned has rules.
 */
#include "walk/ignore_files.h"

#include "walk/rule_translation.h"

namespace quorvex {

IgnoreFiles::IgnoreFiles() : ignoring_(false), keeping_(true) {}

void IgnoreFiles::Push(std::string_view folder, std::string_view content) {
    levels_.push_back(RulesFromFolder(content, folder));
    if (!levels_.back().empty()) {
        Reassign();
    }
}

void IgnoreFiles::Pop() {
    const bool had_rules = !levels_.back().empty();
    levels_.pop_back();
    if (had_rules) {
        Reassign();
    }
}

void IgnoreFiles::Reassign() {
    std::string rules;
    for (const std::string& level : levels_) {
        rules += level;
    }
    any_rules_ = !rules.empty();
    ignoring_.Assign(rules);
    keeping_.Assign(rules);
}

Verdict IgnoreFiles::Judge(const std::string& path) const {
    if (!any_rules_) {
        return Verdict::Silent;
    }
    if (ignoring_.Hits(path)) {
        return Verdict::Ignored;
    }
    // With the one rule "!*.log", a.log is hit in neither list and is Kept; a.txt is hit in
    // keeping_ alone and is Silent.
    return keeping_.Hits(path) ? Verdict::Silent : Verdict::Kept;
}

}  // namespace quorvex
