/*
 * Splits an ignore file into lines, reduces each line to a glob with three flags, and lets the
 * last matching rule decide. The constructor feeds its lines through Add, so a list built rule by
 * rule behaves the same.
 */
#include "walk/ignore_rule_list.h"

namespace quorvex {
namespace {

// Trailing spaces go unless a backslash keeps the one after it.
std::string_view WithoutTrailingSpaces(std::string_view line) {
    std::size_t end = line.size();
    while (end > 0 && line[end - 1] == ' ') {
        // An even count means the backslashes escape each other and the space is bare.
        std::size_t backslashes = 0;
        while (backslashes < end - 1 && line[end - 2 - backslashes] == '\\') {
            ++backslashes;
        }
        if (backslashes % 2 == 1) {
            break;
        }
        --end;
    }
    return line.substr(0, end);
}

}  // namespace

IgnoreRuleList::IgnoreRuleList(std::string_view content) {
    if (content.starts_with("\xEF\xBB\xBF")) {
        content.remove_prefix(3);
    }
    while (!content.empty()) {
        const std::size_t end = content.find('\n');
        std::string_view line = content.substr(0, end);
        content.remove_prefix(end == std::string_view::npos ? content.size() : end + 1);
        if (line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        Add(line);
    }
}

void IgnoreRuleList::Add(std::string_view line) {
    if (line.empty() || line.front() == '#') {
        return;
    }
    // Comes before the test for a final "/", so that "build/ " still means folders only.
    line = WithoutTrailingSpaces(line);
    const bool negated = line.starts_with('!');
    if (negated) {
        line.remove_prefix(1);
    }
    const bool folders_only = line.ends_with('/');
    if (folders_only) {
        line.remove_suffix(1);
    }
    // Tested between the two removals: "build/" goes by name, "/build" by path.
    const bool by_name = line.find('/') == std::string_view::npos;
    if (line.starts_with('/')) {
        line.remove_prefix(1);
    }
    // Nothing is left of lines such as "/" or "!", which give no rule.
    if (line.empty()) {
        return;
    }
    const GlobMatcher::Read read =
        by_name ? GlobMatcher::Read::Wildmatch : GlobMatcher::Read::PathRule;
    rules_.push_back({GlobMatcher(line, read), negated, folders_only, by_name});
}

std::optional<bool> IgnoreRuleList::Decide(std::string_view path, bool is_folder) const {
    const std::size_t slash = path.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    // Going backwards, the first match is the last matching rule in the file.
    for (auto rule = rules_.rbegin(); rule != rules_.rend(); ++rule) {
        if (rule->folders_only && !is_folder) {
            continue;
        }
        if (rule->glob.Matches(rule->by_name ? name : path)) {
            return !rule->negated;
        }
    }
    return std::nullopt;
}

}  // namespace quorvex
