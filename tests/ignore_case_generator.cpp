/*
 * Draws a random file tree and the ignore files over it from one seed, and prints such a case as
 * text. The tree is drawn first, because the rules are then mostly built from paths that exist in
 * it: a rule starts from an entry below its folder and is bent into one of many pattern shapes.
 * Every draw comes from a single random engine, so the same seed and flag give the same case, and
 * a change in the number or order of draws changes what the seeds stand for.
 */
#include "ignore_case_generator.h"

#include <iterator>
#include <string_view>
#include <vector>

namespace quorvex::testing {
namespace {

// The names of files and folders: case pairs, dots, spaces, what rules must escape ("#" and
// "!" at a rule's start, "[", a trailing space), a "]", Chinese, names one is a prefix of.
const char* const kNames[] = {
    "a",    "A",  "b",   "B",  "ab",   "aB",  "a.log", "A.LOG", "b.txt",
    "c.md", ".h", "x y", "#c", "!d",   "[e]", "e",     "f]",    "\xE4\xB8\xAD\xE6\x96\x87",
    "t ",   "t",  "k.o", "1",  "a b ", "ba",  "c\\d",  "a\tb",
};
constexpr std::size_t kNameCount = sizeof kNames / sizeof kNames[0];

// Good for one case: Generate moves the result out, so a second call would start from a moved-from
// one.
class Generator {
  public:
    Generator(std::uint32_t seed, bool with_dot_ignore)
        : random_(seed), with_dot_ignore_(with_dot_ignore) {
        result_.seed = seed;
    }

    IgnoreCase Generate() {
        // The folders and files must be there before IgnoreFiles runs, since it goes through the
        // folders and its patterns are aimed at both.
        Folder("", 0);
        IgnoreFiles();
        if (!result_.folders.empty() && OneIn(4)) {
            auto folder = result_.folders.begin();
            std::advance(folder, Pick(result_.folders.size()));
            result_.walked = *folder;
        }
        return std::move(result_);
    }

  private:
    // n must not be 0. The plain remainder is used on mt19937, whose sequence the C++ standard
    // fixes, whereas the results of the standard distributions may differ between libraries.
    std::size_t Pick(std::size_t n) { return random_() % n; }
    bool OneIn(std::size_t n) { return Pick(n) == 0; }

    static std::string Joined(const std::string& folder, const std::string& name) {
        return folder.empty() ? name : folder + "/" + name;
    }

    void Folder(const std::string& folder, int depth) {
        std::set<std::string> used;
        // The top draws one to six entries and a deeper folder one to three. Together with the
        // depth limit below, this keeps the recursion small.
        const std::size_t entries = 1 + Pick(depth == 0 ? 6 : 3);
        bool has_file = false;
        for (std::size_t i = 0; i < entries; ++i) {
            const std::string name = kNames[Pick(kNameCount)];
            // A name drawn twice is dropped, so no path is both a file and a folder, and a folder
            // may end up with fewer entries than drawn.
            if (!used.insert(name).second) {
                continue;
            }
            const std::string path = Joined(folder, name);
            if (depth < 4 && Pick(depth == 0 ? 2 : 3) == 0) {
                result_.folders.insert(path);
                Folder(path, depth + 1);
            } else {
                result_.files.insert(path);
                has_file = true;
            }
        }
        // A folder that drew only folders gets a file of its own, named by the first unused entry:
        // with "a" and "A" taken, it is "b". At most six names are used by then, so the search
        // ends well inside kNames.
        for (std::size_t i = 0; !has_file; ++i) {
            if (!used.contains(kNames[i])) {
                result_.files.insert(Joined(folder, kNames[i]));
                has_file = true;
            }
        }
    }

    void IgnoreFiles() {
        if (!OneIn(7)) {
            result_.git_ignores[""] = Rules("");
        }
        for (const std::string& folder : result_.folders) {
            if (OneIn(3)) {
                result_.git_ignores[folder] = Rules(folder);
            }
        }
        if (OneIn(3)) {
            result_.info_exclude = Rules("");
        }
        if (OneIn(4)) {
            result_.excludes_file = Rules("");
        }
        // The flag is first looked at here, after the git rules are drawn, so a seed has the same
        // tree and git rules with or without .ignore files.
        if (!with_dot_ignore_) {
            return;
        }
        result_.dot_ignores[""] = Rules("");
        for (const std::string& folder : result_.folders) {
            if (OneIn(3)) {
                result_.dot_ignores[folder] = Rules(folder);
            }
        }
    }

    // Paths below `folder` of the files and folders there.
    std::vector<std::string> Below(const std::string& folder) const {
        std::vector<std::string> below;
        // The slash keeps neighbours out: for folder "a", "a/b/t" gives "b/t", while "ab/t" and
        // "a" itself do not match.
        const std::string prefix = folder.empty() ? "" : folder + "/";
        for (const auto* set : {&result_.files, &result_.folders}) {
            for (const std::string& path : *set) {
                if (path.starts_with(prefix)) {
                    below.push_back(path.substr(prefix.size()));
                }
            }
        }
        return below;
    }

    // `text` as a rule's literal: glob characters and a trailing space escaped, and a "#"
    // or "!" at the start, where it would make a comment or a negation.
    static std::string Escaped(std::string_view text, bool at_start) {
        std::string escaped;
        for (std::size_t i = 0; i < text.size(); ++i) {
            const char c = text[i];
            // A "#" or "!" is special only as the first byte of a rule, so callers that put
            // something in front pass false for at_start. "#c" becomes "\#c" at the start and
            // stays "#c" after a "/".
            const bool starts = at_start && i == 0 && (c == '#' || c == '!');
            const bool trailing_space = c == ' ' && i + 1 == text.size();
            if (starts || trailing_space || c == '*' || c == '?' || c == '[' || c == '\\') {
                escaped += '\\';
            }
            escaped += c;
        }
        return escaped;
    }

    static std::string NameOf(const std::string& path) {
        const std::size_t slash = path.rfind('/');
        return slash == std::string::npos ? path : path.substr(slash + 1);
    }

    // Without a slash, find gives npos and the whole path is returned.
    static std::string FirstOf(const std::string& path) { return path.substr(0, path.find('/')); }

    // Flips ASCII letters only; the bytes of the Chinese name stay as they are. As kNames holds
    // pairs such as "a.log" and "A.LOG", a flipped rule can hit the other one of a pair.
    static std::string CaseFlipped(std::string text) {
        for (char& c : text) {
            if (c >= 'a' && c <= 'z') {
                c = static_cast<char>(c - 'a' + 'A');
            } else if (c >= 'A' && c <= 'Z') {
                c = static_cast<char>(c - 'A' + 'a');
            }
        }
        return text;
    }

    // A class standing for the byte `c`, or for bytes beside it.
    std::string ClassFor(char c) {
        switch (Pick(5)) {
            case 0:
                // For 'b' this is "[a-c]", a range with the byte in its middle.
                return std::string("[") + static_cast<char>(c - 1) + "-" +
                       static_cast<char>(c + 1) + "]";
            case 1:
                return std::string("[!") + c + "]";
            case 2:
                return std::string("[^a-c]");
            case 3:
                return OneIn(2) ? "[[:alpha:]]" : "[[:digit:][:punct:]]";
            default:
                return std::string("[") + c + "x]";
        }
    }

    // One rule's pattern, mostly aimed at an entry below the rules' folder.
    std::string Pattern(const std::string& folder) {
        const std::vector<std::string> below = Below(folder);
        // One pattern in eight uses a random name instead, as does a folder with nothing below it,
        // so some rules may match nothing.
        const std::string path = below.empty() || OneIn(8) ? std::string(kNames[Pick(kNameCount)])
                                                           : below[Pick(below.size())];
        const std::string name = NameOf(path);
        const std::string first = FirstOf(path);
        // What follows a class that stands in for the first byte: for "a.log" it is ".log", giving
        // "[ax].log" for example.
        const std::string rest_of_name = name.size() > 1 ? Escaped(name.substr(1), false) : "";
        switch (Pick(24)) {
            case 0:
            case 1:
                return Escaped(name, true);
            case 2:
                return "/" + Escaped(path, false);
            case 3:
                return Escaped(path, true);
            case 4:
                return "**/" + Escaped(name, false);
            case 5:
                return Escaped(first, true) + "/**";
            case 6:
                return Escaped(first, true) + "/**/" + Escaped(name, false);
            case 7: {
                std::string pattern = Escaped(name, true);
                const std::size_t at = Pick(pattern.size());
                // Neither a backslash nor the byte it escapes is replaced, as that would break up
                // the escape. "b.txt" at 1 becomes "b?txt", but "\[e]" at 0 or 1 stays whole.
                if (pattern[at] != '\\' && (at == 0 || pattern[at - 1] != '\\')) {
                    pattern[at] = '?';
                }
                return pattern;
            }
            case 8:
                // The cut may fall anywhere from the start to the end of the name: "a.log" gives
                // "*a.log" at 0, "*.log" at 1 and a bare "*" at 5.
                return "*" + Escaped(name.substr(Pick(name.size() + 1)), false);
            case 9:
                return Escaped(name.substr(0, Pick(name.size() + 1)), true) + "*";
            case 10:
                return ClassFor(name[0]) + rest_of_name;
            case 11:
                return OneIn(2) ? "*" : "/*";
            case 12: {
                const std::size_t slash = path.find('/');
                return slash == std::string::npos ? "*/" + Escaped(name, false)
                                                  : "*" + Escaped(path.substr(slash), false);
            }
            case 13:  // "**" just after a literal start
                return Escaped(first.substr(0, 1 + Pick(first.size())), true) + "**/" +
                       Escaped(name, false);
            case 14:
                return Escaped(CaseFlipped(name), true);
            case 15:  // as a person might forget to escape it
                // So "#c" turns into a comment, "!d" into a negation, and "t " loses its space.
                return name;
            case 16:
                return OneIn(2) ? "[[:" + name + "]" : "[[:]" + rest_of_name;
            case 17:
                return Escaped(first, true) + "/*" + (OneIn(2) ? "" : "/" + Escaped(name, false));
            case 18: {  // a backslash before a byte that needs none
                const std::string escaped = Escaped(name, true);
                const std::size_t at = Pick(escaped.size());
                // A second backslash beside an existing one would undo that escape: "\[" would
                // become "\\[", a literal backslash and an open bracket. Elsewhere one is put in,
                // as in "k\.o" from "k.o".
                return escaped[at] == '\\' || (at > 0 && escaped[at - 1] == '\\')
                           ? escaped
                           : escaped.substr(0, at) + "\\" + escaped.substr(at);
            }
            case 19:
                return OneIn(2) ? "**\\/" + Escaped(name, false)
                                : Escaped(first, true) + "/**\\/" + Escaped(name, false);
            case 20:
                // These can hit the ignore files themselves, not just the entries of the tree.
                return OneIn(2) ? ".*" : (OneIn(2) ? ".gitignore" : ".ignore");
            case 21: {
                const char* const odd[] = {"[]a]*", "[!]]*",  "[[:nope:]]", "a//b",
                                           "\\",    "[a-]*",  "[\\]]*",     "**/**",
                                           "/**/",  "*/**/*", "?*?",        "[b-a]*"};
                return odd[Pick(sizeof odd / sizeof odd[0])];
            }
            case 22:
                return OneIn(2) ? "./" + Escaped(path, false)
                                : "/**/" + Escaped(name, false) + (OneIn(2) ? "" : "/**");
            default:
                // Git drops trailing spaces but not a tab, so the tab stays part of the pattern.
                return Escaped(path, true) + "\t";
        }
    }

    std::string Line(const std::string& folder) {
        switch (Pick(14)) {
            case 0:
                return "# " + std::string(kNames[Pick(kNameCount)]);
            case 1:
                return OneIn(2) ? "" : "   ";
            default:
                break;
        }
        std::string rule = Pattern(folder);
        if (OneIn(4)) {
            rule += '/';
        }
        if (OneIn(4)) {
            rule = "!" + rule;
        }
        if (OneIn(10)) {
            rule += "  ";
        }
        if (OneIn(20)) {
            rule += "\\ ";
        }
        return rule;
    }

    std::string Rules(const std::string& folder) {
        // Chosen once for the whole file, so line ends are never mixed within it.
        const bool crlf = OneIn(5);
        std::string content = OneIn(20) ? "\xEF\xBB\xBF" : "";
        const std::size_t lines = 1 + Pick(5);
        for (std::size_t i = 0; i < lines; ++i) {
            content += Line(folder);
            // Only the last line can lack its line end, one time in five.
            if (i + 1 < lines || !OneIn(5)) {
                content += crlf ? "\r\n" : "\n";
            }
        }
        return content;
    }

    std::mt19937 random_;
    bool with_dot_ignore_;
    IgnoreCase result_;
};

std::string Visible(std::string_view content) {
    std::string shown;
    for (const char c : content) {
        if (c == '\r') {
            shown += "\\r";
        } else if (c == '\n') {
            // The mark goes before the break, so trailing spaces show and a last line without a
            // newline has no "$": "b \r\n" is shown as "b \r$".
            shown += "$\n    ";
        } else {
            shown += c;
        }
    }
    return shown;
}

}  // namespace

IgnoreCase GenerateIgnoreCase(std::uint32_t seed, bool with_dot_ignore) {
    return Generator(seed, with_dot_ignore).Generate();
}

std::string Described(const IgnoreCase& ignore_case) {
    std::string text = "seed " + std::to_string(ignore_case.seed) + "\nfiles (\"|\" ends each):\n";
    for (const std::string& file : ignore_case.files) {
        // The bar makes a trailing space visible, as in "t |".
        text += "    " + file + "|\n";
    }
    const auto file = [&](const std::string& name, const std::string& content) {
        // Rules that were not drawn are empty strings, and these print nothing, not even a
        // heading.
        if (!content.empty()) {
            text += name + " (\"$\" ends a line):\n    " + Visible(content) + "\n";
        }
    };
    for (const auto& [folder, content] : ignore_case.git_ignores) {
        file((folder.empty() ? "" : folder + "/") + ".gitignore", content);
    }
    for (const auto& [folder, content] : ignore_case.dot_ignores) {
        file((folder.empty() ? "" : folder + "/") + ".ignore", content);
    }
    file(".git/info/exclude", ignore_case.info_exclude);
    file("core.excludesFile", ignore_case.excludes_file);
    return text;
}

}  // namespace quorvex::testing
