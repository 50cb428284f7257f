#include "walk/rule_translation.h"

namespace quorvex {
namespace {

// A folder's path as literal text of a rule. A line break cannot be put in a rule, so it
// is matched by "?", which also matches other characters in its place.
std::string Escaped(std::string_view folder) {
    std::string escaped;
    for (const char c : folder) {
        if (c == '\n') {
            escaped += '?';
            continue;
        }
        if (c == '\\' || c == '*' || c == '?' || c == '[') {
            escaped += '\\';
        }
        escaped += c;
    }
    return escaped;
}

// The pattern as libgit2 reads it for the question whether it names a path below the
// folder: without the spaces, tabs and carriage return at its end, nor a folder-only "/".
std::string_view Body(std::string_view pattern) {
    const std::size_t end = pattern.find_last_not_of(" \t\r");
    pattern = end == std::string_view::npos ? std::string_view() : pattern.substr(0, end + 1);
    if (pattern.ends_with('/')) {
        pattern.remove_suffix(1);
    }
    return pattern;
}

std::string RuleFromFolder(std::string_view line, std::string_view folder) {
    if (line.empty() || line.starts_with('#') || line.find('\0') != std::string_view::npos) {
        return {};
    }
    if (folder.empty()) {
        return std::string(line);
    }
    const bool negative = line.starts_with('!');
    std::string_view pattern = negative ? line.substr(1) : line;
    const std::string_view body = Body(pattern);
    if (body.empty()) {
        return {};
    }
    const bool below_folder = body.find('/') != std::string_view::npos;
    if (pattern.starts_with('/')) {
        pattern.remove_prefix(1);
    }
    std::string rule = negative ? "!/" : "/";
    rule += Escaped(folder);
    rule += below_folder ? "/" : "/**/";
    rule += pattern;
    return rule;
}

}  // namespace

std::string RulesFromFolder(std::string_view content, std::string_view folder) {
    std::string rules;
    while (!content.empty()) {
        const std::size_t end = content.find('\n');
        const std::string_view line = content.substr(0, end);
        content = end == std::string_view::npos ? std::string_view() : content.substr(end + 1);
        if (std::string rule = RuleFromFolder(line, folder); !rule.empty()) {
            rules += rule + "\n";
        }
    }
    return rules;
}

}  // namespace quorvex
