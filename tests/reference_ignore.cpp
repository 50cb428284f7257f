/*
 * Decides which files a set of ignore rules keeps, by parsing the rules into lists and testing
 * each path against them. Parse turns a file's content into rules in line order, DeepestFirst puts
 * the rule files in order of weight, and Judge takes the first file with a matching rule.
 * RuleMatches chooses between name and path matching and leaves wildcards to Wildmatch, whose From
 * and Star call each other to backtrack. ReferenceKept asks about every folder on a file's way
 * before the file itself, so the order of the rule files and of the rules in them settles each
 * answer.
 */
#include "reference_ignore.h"

#include <cctype>
#include <optional>
#include <vector>

namespace quorvex::testing {
namespace {

// kMalformed is kept apart from kNoMatch so that Star can give up at once instead of trying
// further ends for the star. To callers of the matcher both mean no match.
enum Outcome { kNoMatch, kMatch, kMalformed };

// Git's character classes are its own ASCII ones: no byte above 127 is in any.
bool InNamedClass(std::string_view name, unsigned char byte) {
    if (byte > 127) {
        return false;
    }
    const int c = byte;
    if (name == "alnum")
        return std::isalnum(c);
    if (name == "alpha")
        return std::isalpha(c);
    if (name == "blank")
        return c == ' ' || c == '\t';
    if (name == "cntrl")
        return std::iscntrl(c);
    if (name == "digit")
        return std::isdigit(c);
    if (name == "graph")
        return std::isgraph(c);
    if (name == "lower")
        return std::islower(c);
    if (name == "print")
        return std::isprint(c);
    if (name == "punct")
        return std::ispunct(c);
    if (name == "space")
        return std::isspace(c);
    if (name == "upper")
        return std::isupper(c);
    if (name == "xdigit")
        return std::isxdigit(c);
    return false;
}

bool IsNamedClass(std::string_view name) {
    // This list and the tests in InNamedClass must name the same classes: a name missing here
    // makes the whole pattern malformed, while one missing there matches no byte.
    for (const char* known : {"alnum", "alpha", "blank", "cntrl", "digit", "graph", "lower",
                              "print", "punct", "space", "upper", "xdigit"}) {
        if (name == known) {
            return true;
        }
    }
    return false;
}

class Wildmatch {
  public:
    Wildmatch(std::string_view pattern, std::string_view text, bool path)
        : pattern_(pattern), text_(text), path_(path) {}

    // Walks pattern and text side by side until the first "*", where Star takes over and calls
    // back for what follows it. The pattern has to use up the whole text, so "ab" does not match
    // "abc".
    Outcome From(std::size_t p, std::size_t t) const {
        while (p < pattern_.size()) {
            if (pattern_[p] == '*') {
                return Star(p, t);
            }
            // Only stars can match nothing, and they are handled above, so any other pattern
            // character needs a byte of text.
            if (t >= text_.size()) {
                return kNoMatch;
            }
            const auto byte = static_cast<unsigned char>(text_[t]);
            if (pattern_[p] == '?') {
                if (path_ && byte == '/') {
                    return kNoMatch;
                }
            } else if (pattern_[p] == '[') {
                const Outcome in_class = Class(p, byte);
                if (in_class == kMalformed) {
                    return kMalformed;
                }
                // In path mode a class never takes a slash, not even a negated one such as "[!a]",
                // which would otherwise match it.
                if (in_class == kNoMatch || (path_ && byte == '/')) {
                    return kNoMatch;
                }
            } else {
                if (pattern_[p] == '\\') {
                    ++p;
                }
                // A backslash that ends the pattern has nothing to quote, so it leaves `p` at the
                // end and the match fails.
                if (p >= pattern_.size() || static_cast<unsigned char>(pattern_[p]) != byte) {
                    return kNoMatch;
                }
            }
            ++p;
            ++t;
        }
        return t == text_.size() ? kMatch : kNoMatch;
    }

  private:
    unsigned char At(std::size_t p) const {
        // Reading past the end gives 0, which lets Star and Class look ahead without range checks.
        // A zero byte inside the pattern therefore reads as its end too.
        return p < pattern_.size() ? static_cast<unsigned char>(pattern_[p]) : 0;
    }

    Outcome Star(std::size_t p, std::size_t t) const {
        const std::size_t first = p;
        while (At(p) == '*') {
            ++p;
        }
        bool crosses_slashes = !path_;
        const bool boundary_before = first == 0 || pattern_[first - 1] == '/';
        const bool boundary_after =
            p == pattern_.size() || At(p) == '/' || (At(p) == '\\' && At(p + 1) == '/');
        if (path_ && p - first >= 2 && boundary_before && boundary_after) {
            if (At(p) == '/') {  // no folder at all
                const Outcome none = From(p + 1, t);
                if (none != kNoMatch) {
                    return none;
                }
            }
            crosses_slashes = true;
        }
        // With nothing left to match after the star, the answer depends only on whether it may
        // take the rest of the text, so no backtracking is needed.
        if (p == pattern_.size()) {
            return crosses_slashes || text_.find('/', t) == std::string_view::npos ? kMatch
                                                                                   : kNoMatch;
        }
        for (std::size_t u = t; u <= text_.size(); ++u) {
            const Outcome rest = From(p, u);
            if (rest != kNoMatch) {
                return rest;
            }
            if (u < text_.size() && text_[u] == '/' && !crosses_slashes) {
                break;
            }
        }
        return kNoMatch;
    }

    // `p` is at the "[", and is left at the "]" closing the class.
    Outcome Class(std::size_t& p, unsigned char byte) const {
        unsigned char c = At(++p);
        bool negated = false;
        if (c == '!' || c == '^') {
            negated = true;
            c = At(++p);
        }
        unsigned char previous = 0;
        bool matched = false;
        // The closing test stands at the bottom of the loop, so a "]" in first place is an
        // ordinary member: "[]a]" matches "]" or "a".
        do {
            if (c == 0) {
                return kMalformed;
            }
            if (c == '\\') {
                c = At(++p);
                if (c == 0) {
                    return kMalformed;
                }
                matched = matched || byte == c;
            } else if (c == '-' && previous != 0 && At(p + 1) != 0 && At(p + 1) != ']') {
                c = At(++p);
                if (c == '\\') {
                    c = At(++p);
                    if (c == 0) {
                        return kMalformed;
                    }
                }
                matched = matched || (byte >= previous && byte <= c);
                // With `previous` at 0 a following "-" is taken literally: "[a-c-e]" holds a to c,
                // "-" and "e", not a second range.
                c = 0;  // a range is no range's start
            } else if (c == '[' && At(p + 1) == ':') {
                std::size_t end = p + 2;
                while (At(end) != 0 && At(end) != ']') {
                    ++end;
                }
                if (At(end) == 0) {
                    return kMalformed;
                }
                // The first test keeps the opening ":" from serving as the closing one as well, as
                // it would in "[[:]".
                if (end == p + 2 || At(end - 1) != ':') {
                    matched = matched || byte == '[';  // no class name: a plain "["
                } else {
                    // In "[[:digit:]]" `p` is 1 and `end` is 9, so the name is the 5 bytes from 3.
                    // Moving `p` to `end` then skips the inner "]", and the next one closes the
                    // class.
                    const std::string_view name = pattern_.substr(p + 2, end - 1 - (p + 2));
                    if (!IsNamedClass(name)) {
                        return kMalformed;
                    }
                    matched = matched || InNamedClass(name, byte);
                    p = end;
                    c = 0;
                }
            } else {
                matched = matched || byte == c;
            }
            previous = c;
            c = At(++p);
        } while (c != ']');
        return matched != negated ? kMatch : kNoMatch;
    }

    std::string_view pattern_;
    std::string_view text_;
    bool path_;
};

struct Rule {
    std::string pattern;
    bool negated = false;
    bool folders_only = false;
    bool by_name = false;
};

// Drops the spaces at a line's end that no backslash keeps.
void TrimTrailingSpaces(std::string& line) {
    // Where the current run of unquoted spaces began; any other character clears it, so only a run
    // that reaches the line's end is cut.
    std::optional<std::size_t> spaces_from;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == ' ') {
            if (!spaces_from) {
                spaces_from = i;
            }
            continue;
        }
        if (line[i] == '\\') {
            // Steps over the quoted character, so a quoted space starts no run: "a\" followed by
            // two spaces keeps the first and loses the second.
            if (++i == line.size()) {
                return;
            }
        }
        spaces_from.reset();
    }
    if (spaces_from) {
        line.resize(*spaces_from);
    }
}

std::vector<Rule> Parse(std::string content) {
    if (content.starts_with("\xEF\xBB\xBF")) {
        content.erase(0, 3);
    }
    // The loop below finds a line by its newline, so a last line without one would be lost.
    if (!content.empty() && content.back() != '\n') {
        content += '\n';
    }
    std::vector<Rule> rules;
    for (std::size_t start = 0, end; (end = content.find('\n', start)) != std::string::npos;
         start = end + 1) {
        std::string line = content.substr(start, end - start);
        if (line.empty() || line[0] == '#') {
            continue;
        }
        // The carriage return has to go before the trimming, or it would hide the spaces in front
        // of it.
        if (line.back() == '\r') {
            line.pop_back();
        }
        TrimTrailingSpaces(line);
        Rule rule;
        if (line.starts_with('!')) {
            rule.negated = true;
            line.erase(0, 1);
        }
        if (line.ends_with('/')) {
            rule.folders_only = true;
            line.pop_back();
        }
        // Looked up after the trailing slash is gone, so "build/" still goes by name at any depth,
        // while "/build" and "a/b" go by path.
        rule.by_name = line.find('/') == std::string::npos;
        rule.pattern = line;
        rules.push_back(rule);
    }
    return rules;
}

std::size_t LiteralStart(std::string_view pattern) {
    const std::size_t special = pattern.find_first_of("*?[\\");
    return special == std::string_view::npos ? pattern.size() : special;
}

// `below`: the entry's path below the rules' folder.
bool RuleMatches(const Rule& rule, std::string_view below, bool is_folder) {
    if (rule.folders_only && !is_folder) {
        return false;
    }
    if (rule.by_name) {
        const std::size_t slash = below.rfind('/');
        const std::string_view name =
            slash == std::string_view::npos ? below : below.substr(slash + 1);
        // Lines such as "!", "/" or only spaces leave an empty pattern, which matches nothing.
        return rule.pattern.empty() ? false
                                    : Wildmatch(rule.pattern, name, false).From(0, 0) == kMatch;
    }
    std::string_view pattern = rule.pattern;
    // A leading slash has done its work by making the rule go by path; paths below the folder do
    // not start with one.
    if (pattern.starts_with('/')) {
        pattern.remove_prefix(1);
    }
    const std::size_t literal = LiteralStart(pattern);
    if (literal == pattern.size()) {
        return below == pattern;
    }
    if (below.substr(0, literal) != pattern.substr(0, literal)) {
        return false;
    }
    return Wildmatch(pattern.substr(literal), below.substr(literal), true).From(0, 0) == kMatch;
}

struct RulesFile {
    std::string folder;
    std::vector<Rule> rules;
};

enum class Say { Silent, Ignored, Kept };

// The first file, from the one that weighs most, with a rule matching `path`.
Say Judge(const std::vector<RulesFile>& by_weight, const std::string& path, bool is_folder) {
    for (const RulesFile& file : by_weight) {
        std::string_view below = path;
        if (!file.folder.empty()) {
            // The added slash keeps the rules of "src" away from "src2/x", and also from the
            // folder "src" itself.
            if (!path.starts_with(file.folder + "/")) {
                continue;
            }
            below.remove_prefix(file.folder.size() + 1);
        }
        // Read backwards, so the last matching rule of a file decides and a later "!" rule can
        // undo an earlier one.
        for (auto rule = file.rules.rbegin(); rule != file.rules.rend(); ++rule) {
            if (RuleMatches(*rule, below, is_folder)) {
                return rule->negated ? Say::Kept : Say::Ignored;
            }
        }
    }
    return Say::Silent;
}

// Deepest folder first: a map's order puts a folder before the folders below it.
std::vector<RulesFile> DeepestFirst(const std::map<std::string, std::string>& files) {
    std::vector<RulesFile> by_weight;
    for (auto file = files.rbegin(); file != files.rend(); ++file) {
        by_weight.push_back({file->first, Parse(file->second)});
    }
    return by_weight;
}

}  // namespace

bool ReferenceWildmatch(std::string_view pattern, std::string_view text, bool path) {
    return Wildmatch(pattern, text, path).From(0, 0) == kMatch;
}

std::set<std::string> ReferenceKept(const std::set<std::string>& files,
                                    const ReferenceRules& rules) {
    std::vector<RulesFile> git = DeepestFirst(rules.git_ignores);
    // These two apply to the whole tree but come after every .gitignore, so they count only where
    // none of those has a matching rule.
    git.push_back({"", Parse(rules.info_exclude)});
    git.push_back({"", Parse(rules.excludes_file)});
    const std::vector<RulesFile> dot = DeepestFirst(rules.dot_ignores);
    const auto ignores_itself = [&](const std::string& path, bool is_folder) {
        switch (Judge(dot, path, is_folder)) {
            case Say::Ignored:
                return true;
            case Say::Kept:
                return false;
            case Say::Silent:
                break;
        }
        return Judge(git, path, is_folder) == Say::Ignored;
    };
    std::set<std::string> kept;
    for (const std::string& file : files) {
        bool ignored = false;
        // Tries "a" and then "a/b" for "a/b/c", stopping at the first ignored folder. With
        // "build/" and "!build/keep.txt" the folder is already out, so the second rule cannot
        // bring the file back.
        for (std::size_t slash = file.find('/'); !ignored && slash != std::string::npos;
             slash = file.find('/', slash + 1)) {
            ignored = ignores_itself(file.substr(0, slash), true);
        }
        if (!ignored && !ignores_itself(file, false)) {
            kept.insert(file);
        }
    }
    return kept;
}

}  // namespace quorvex::testing
