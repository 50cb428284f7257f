/*
 * Parses the bytes of a pairs list into search texts. ParsePairsFile cuts and numbers the lines,
 * and ParseLine splits each non-empty one and decodes its two fields to UTF-16, after Unescaped
 * has resolved their backslashes if asked. The first fault throws EPairsFile, so a partial list is
 * never returned.
 */
#include "pairs_file.h"

#include <optional>

#include "text/transcode.h"

namespace quorvex::cli {
namespace {

// The field with its escapes resolved; empty when an escape is not one of the three.
std::optional<std::string> Unescaped(std::string_view field) {
    std::string text;
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] != '\\') {
            text += field[i];
            continue;
        }
        // A backslash that ends the field gives NUL here and is refused by the default case.
        // Otherwise the escaped character is consumed too: two backslashes and a t give a
        // backslash and a t, not a tab.
        const char escaped = i + 1 < field.size() ? field[++i] : '\0';
        switch (escaped) {
            case 't':
                text += '\t';
                break;
            case 'n':
                text += '\n';
                break;
            case '\\':
                text += '\\';
                break;
            default:
                return std::nullopt;
        }
    }
    return text;
}

SearchTexts ParseLine(std::string_view line, const std::string& where, PairsEscapes escapes) {
    // Only the first tab separates: in a line of a, b and c with tabs between them, a is the text
    // to find and the replacement is b, a tab and c.
    const std::size_t tab = line.find('\t');
    if (tab == std::string_view::npos) {
        throw EPairsFile(where + ": no tab between the text to find and its replacement");
    }
    SearchTexts texts;
    std::u16string* fields[] = {&texts.find, &texts.replacement};
    const std::string_view parts[] = {line.substr(0, tab), line.substr(tab + 1)};
    for (int i = 0; i < 2; ++i) {
        const std::optional<std::string> text =
            escapes == PairsEscapes::Resolved ? Unescaped(parts[i]) : std::string(parts[i]);
        if (!text) {
            throw EPairsFile(where + ": a backslash must be followed by t, n or \\");
        }
        std::optional<std::u16string> decoded = DecodeExactly(*text, "UTF-8");
        if (!decoded) {
            throw EPairsFile(where + ": not valid UTF-8");
        }
        *fields[i] = std::move(*decoded);
    }
    // Catches a line that starts with a tab; an empty replacement is accepted.
    if (texts.find.empty()) {
        throw EPairsFile(where + ": the text to find is empty");
    }
    return texts;
}

}  // namespace

SearchPairs ParsePairsFile(std::string_view bytes, const std::string& name, PairsEscapes escapes) {
    if (bytes.starts_with("\xEF\xBB\xBF")) {
        bytes.remove_prefix(3);
    }
    SearchPairs pairs;
    std::size_t line_number = 0;
    while (!bytes.empty()) {
        const std::size_t end = bytes.find('\n');
        std::string_view line = bytes.substr(0, end);
        // A last line without a newline has `end` at npos: it takes all that is left, and the loop
        // ends.
        bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
        // Counted before empty lines are skipped, so messages give the line's number in the file.
        ++line_number;
        if (line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        if (line.find('\0') != std::string_view::npos) {
            throw EPairsFile(name + ":" + std::to_string(line_number) + ": a NUL byte");
        }
        if (!line.empty()) {
            pairs.push_back(ParseLine(line, name + ":" + std::to_string(line_number), escapes));
        }
    }
    return pairs;
}

}  // namespace quorvex::cli
