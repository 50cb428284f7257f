/*
 * Builds the list of pairs a run applies. CollectPairs takes those of the command line, appends
 * those of the pairs file, and only then looks for repeated search texts, so one given in both
 * places is caught as well. Faults in the pairs are thrown as EBadPairs, while EPairsInputStopped
 * passes through to the caller.
 */
#include "search_pairs.h"

#include <functional>
#include <set>

#include "locale_text.h"
#include "pairs_file.h"
#include "pairs_input.h"
#include "text/transcode.h"

namespace quorvex::cli {
namespace {

SearchPairs CommandLinePairs(const Options& options) {
    // A lone --replace without any --find has always been accepted and had no effect.
    if (!options.finds.empty() && options.replaces.size() > options.finds.size()) {
        throw EBadPairs("--replace given " + std::to_string(options.replaces.size()) +
                        " times but --find only " + std::to_string(options.finds.size()));
    }
    SearchPairs pairs;
    for (std::size_t i = 0; i < options.finds.size(); ++i) {
        auto find = DecodeLocaleText(options.finds[i]);
        // Pairs go by position: with two --find and one --replace, the second text gets an empty
        // replacement.
        auto replacement = DecodeLocaleText(i < options.replaces.size() ? options.replaces[i] : "");
        if (!find || !replacement) {
            throw EBadPairs("--find and --replace must be text in the locale's encoding");
        }
        // Comes after the check for failed decoding, since an optional without a value must not be
        // dereferenced.
        if (find->empty()) {
            throw EBadPairs("--find: the text to find is empty");
        }
        pairs.push_back({std::move(*find), std::move(*replacement)});
    }
    return pairs;
}

SearchPairs FilePairs(const std::string& path, PairsEscapes escapes,
                      const std::function<bool()>& stop_wanted) {
    // Stays outside the try because its errors are already in the form the caller expects; only
    // the parser's need converting.
    const std::string bytes = ReadPairsInput(path, stop_wanted);
    try {
        return ParsePairsFile(bytes, path == "-" ? "standard input" : path, escapes);
    } catch (const EPairsFile& error) {
        // The parser's message already holds the name and line, giving for example "--pairs:
        // list.txt:3: not valid UTF-8".
        throw EBadPairs(std::string("--pairs: ") + error.what());
    }
}

// Two pairs with one search text would leave it to chance which replacement is meant.
void RequireDistinctFinds(const SearchPairs& pairs) {
    std::set<std::u16string> seen;
    for (const SearchTexts& texts : pairs) {
        // The decoded texts are compared exactly, whatever the match options: "Foo" and "foo"
        // count as two even with -i. A repeated text is refused even if both replacements are the
        // same.
        if (!seen.insert(texts.find).second) {
            throw EBadPairs("the text to find \"" + Utf8FromUtf16(texts.find) +
                            "\" is given twice");
        }
    }
}

}  // namespace

SearchPairs CollectPairs(const Options& options, const std::function<bool()>& stop_wanted) {
    SearchPairs pairs = CommandLinePairs(options);
    if (!options.pairs_file.empty()) {
        // A pattern's own escapes (\d, \x{...}) stay as they are for PCRE2.
        SearchPairs more =
            FilePairs(options.pairs_file,
                      options.match.regex ? PairsEscapes::KeptForPatterns : PairsEscapes::Resolved,
                      stop_wanted);
        pairs.insert(pairs.end(), more.begin(), more.end());
    }
    RequireDistinctFinds(pairs);
    return pairs;
}

}  // namespace quorvex::cli
