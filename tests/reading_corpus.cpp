/*
 * Builds repeatable lists of short text samples, each kept as bytes beside its UTF-8 text, for
 * measuring how often content is read in the right encoding. Installed text files are first
 * reduced to runs of hanzi, words with non-ASCII letters and ASCII words, divided by position
 * between the tuning and hold-out parts. One seeded generator then picks from these and sets the
 * picks into small frames that look like code, markup or prose. The three sampling loops draw from
 * that generator in turn, so a change to the draws of one loop also changes the samples of the
 * loops after it.
 */
#include "reading_corpus.h"

#include <cstdint>
#include <fstream>
#include <random>
#include <sstream>
#include <string_view>

#include "text/code_page.h"
#include "text/code_page_tables.h"
#include "utf8_recognition.h"

namespace quorvex::testing {
namespace {

constexpr const char* kFortunes[] = {
    "/usr/share/games/fortunes/chinese",
    "/usr/share/games/fortunes/tang300",
    "/usr/share/games/fortunes/song100",
};
// The order counts: sample i takes its words from list i % 8, so moving an entry changes the
// samples.
constexpr const char* kWordLists[] = {
    "/usr/share/dict/french",    "/usr/share/dict/ngerman",    "/usr/share/dict/spanish",
    "/usr/share/dict/italian",   "/usr/share/dict/portuguese", "/usr/share/dict/polish",
    "/usr/share/dict/bulgarian", "/usr/share/dict/ukrainian",
};

// Around the Chinese text: where a few hanzi turn up in files that are otherwise ASCII.
constexpr const char* kChineseFrames[] = {
    "int count = 0;  // %\n",
    "/* % */\n",
    "# %\n",
    "printf(\"%\\n\");\n",
    "title: %\n",
    "%\n",
    "<p>%</p>\n",
    "msg = \"%: done\"\n",
    "-- % --\n",
    "name=%\n",
};
constexpr const char* kWordFrames[] = {
    "%\n",          "% ",          "// %\n", "name = \"%\"\n", "<b>%</b>\n",
    "% and more\n", "the % one\n", "%.\n",   "'%',\n",         "- %\n",
};
// Common symbols where people put them; % is a number, $ an ASCII word.
constexpr const char* kSymbolFrames[] = {
    "© % $\n",    "Copyright © % $\n",
    "see § %\n",  "§ % $\n",
    "½ cup $\n",  "% ½ cups\n",
    "«$»\n",      "« $ »\n",
    "% × %\n",    "%×%\n",
    "% °C\n",     "%° $\n",
    "± %\n",      "%±%\n",
    "% µs\n",     "% µm $\n",
    "€ %\n",      "% €\n",
    "“$”\n",      "$ “$” $\n",
    "$ — $\n",    "$—$\n",
    "% – % $\n",  "$…\n",
    "// © % $\n", "# ± % $\n",
    "%°\n",       "price: €%\n",
    "$ ® %\n",    "% ¼ $\n",
};

// A failure sets `missing` and a success leaves it alone, so one check after all the reads is
// enough. If several files are absent, the last one is named.
std::string ReadFile(const char* path, std::string& missing) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        missing = path;
        return {};
    }
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Expects `at` to be inside the text and moves it past the character. The lead byte gives the
// length, and continuation bytes are not checked, so the input has to be well-formed. E4 B8 AD:
// length 3, E4 & 0x0F = 4, then 0x138, then U+4E2D.
char32_t DecodeAt(std::string_view text, std::size_t& at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    char32_t c = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t i = 1; i < length && at + i < text.size(); ++i) {
        c = c << 6 | (static_cast<unsigned char>(text[at + i]) & 0x3F);
    }
    at += length;
    return c;
}

bool IsHanzi(char32_t c) {
    return c >= 0x4E00 && c <= 0x9FFF;
}

// Each % in the frame becomes the text, while a % within the text itself stays, as inserted text
// is not scanned again. Going byte by byte is fine for UTF-8, whose multi-byte characters contain
// no ASCII bytes.
std::string Framed(std::string_view frame, std::string_view text) {
    std::string out;
    for (char c : frame) {
        if (c == '%') {
            out += text;
        } else {
            out += c;
        }
    }
    return out;
}

// The text in code page 936; empty when a character has no exact mapping there.
std::string ToGbk(std::string_view utf8, const CodePageTables& tables) {
    std::string out;
    for (std::size_t at = 0; at < utf8.size();) {
        const EncodedChar encoded = tables.Encode(DecodeAt(utf8, at));
        // One character without an exact mapping rejects the whole text, so no sample holds a
        // substitute character that its shown text lacks.
        if (encoded.kind != EncodedKind::Exact || encoded.length == 0) {
            return {};
        }
        out.append(encoded.bytes, encoded.length);
    }
    return out;
}

// The runs of hanzi (and the Chinese punctuation inside them) of fortune entries, the
// entries split between the parts: every fourth is held out.
std::vector<std::u32string> ChineseRuns(CorpusPart part, std::string& missing) {
    std::vector<std::u32string> runs;
    for (const char* path : kFortunes) {
        const std::string text = ReadFile(path, missing);
        std::size_t entry = 0;
        std::u32string run;
        for (std::size_t at = 0; at < text.size();) {
            // A line starting with % opens the next entry. The count starts at 0 in each file, so
            // entries 3, 7, 11 and so on are held out.
            if (text[at] == '\n' && at + 1 < text.size() && text[at + 1] == '%') {
                ++entry;
            }
            const char32_t c = DecodeAt(text, at);
            const bool held_out = entry % 4 == 3;
            // Hanzi of the other part fall through and end the run like any other character, so a
            // run never mixes the parts.
            if (IsHanzi(c) && held_out == (part == CorpusPart::HoldOut)) {
                run += c;
                continue;
            }
            if (run.size() >= 4) {
                runs.push_back(run);
            }
            run.clear();
        }
    }
    return runs;
}

// Handles characters up to U+FFFF, enough for the hanzi that IsHanzi lets through: U+4E2D gives E4
// B8 AD.
std::string Utf8Of(std::u32string_view text) {
    std::string out;
    for (char32_t c : text) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | c >> 6);
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | c >> 12);
            out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// Words with a non-ASCII letter from each list, every fourth held out; and ASCII words for
// the symbols' texts.
void Words(CorpusPart part, std::vector<std::vector<std::string>>& lists,
           std::vector<std::string>& ascii, std::string& missing) {
    for (const char* path : kWordLists) {
        const std::string text = ReadFile(path, missing);
        std::vector<std::string> words;
        std::size_t index = 0;
        std::istringstream lines(text);
        for (std::string word; std::getline(lines, word); ++index) {
            // The index advances on skipped and empty lines too, so a word's part depends only on
            // its line in the file.
            if (word.empty() || (index % 4 == 3) != (part == CorpusPart::HoldOut)) {
                continue;
            }
            bool non_ascii = false;
            for (char c : word) {
                non_ascii = non_ascii || static_cast<unsigned char>(c) >= 0x80;
            }
            if (non_ascii) {
                words.push_back(word);
            } else if (index % 37 == 0 && word.size() > 2 && word.size() < 10) {
                ascii.push_back(word);
            }
        }
        lists.push_back(std::move(words));
    }
}

}  // namespace

ReadingCorpus MakeReadingCorpus(CorpusPart part, std::string& missing) {
    ReadingCorpus corpus;
    const std::vector<std::u32string> runs = ChineseRuns(part, missing);
    std::vector<std::vector<std::string>> lists;
    std::vector<std::string> ascii;
    Words(part, lists, ascii, missing);
    // `missing` has to be empty on entry, since it is not cleared here and any name in it gives an
    // empty corpus.
    if (!missing.empty() || runs.empty() || ascii.empty()) {
        return {};
    }
    const CodePage gbk = CodePage::Open("936");
    const CodePageTables& tables = gbk.Tables();
    std::mt19937 random(part == CorpusPart::Tuning ? 20270102 : 19491001);
    // The raw generator output is fixed by the C++ standard, unlike that of the library
    // distributions, so the remainder gives the same picks everywhere. `count` must not be 0.
    const auto pick = [&random](std::size_t count) {
        return static_cast<std::size_t>(random() % count);
    };

    // Short Chinese: one to three hanzi, now and then a phrase of four to eight.
    for (int i = 0; i < 40000; ++i) {
        const std::u32string& run = runs[pick(runs.size())];
        const std::size_t length = i % 10 == 9 ? 4 + pick(5) : 1 + pick(3);
        // Keeps the piece inside the run. A run of 10 with length 3 allows starts 0 to 7; a run of
        // 6 with length 8 allows only 0, and substr then returns all 6.
        const std::size_t from = pick(run.size() - std::min(run.size(), length) + 1);
        const std::string text = Utf8Of(run.substr(from, length));
        const std::string framed = Framed(kChineseFrames[pick(std::size(kChineseFrames))], text);
        // Keeps 5000 of the 40000 texts. These have an even i and the longer phrases an odd one,
        // so this list holds one to three hanzi per sample.
        if (i % 8 == 0) {
            corpus.chinese_utf8.push_back({framed, framed});
        }
        const std::string gbk_bytes = ToGbk(framed, tables);
        // Drops texts that code page 936 cannot encode and those whose bytes could not be UTF-8
        // anyway. How many remain depends on the sources, and the test wants more than 500.
        if (!gbk_bytes.empty() && IsNonAsciiUtf8(gbk_bytes)) {
            corpus.gbk_ambiguous.push_back({gbk_bytes, framed});
        }
    }
    // Single words and short phrases of two or three.
    for (int i = 0; i < 4000; ++i) {
        // Taking the lists in turn gives each of the eight 500 samples, 100 of them with a second
        // word from the same list.
        const std::vector<std::string>& words = lists[static_cast<std::size_t>(i) % lists.size()];
        std::string text = words[pick(words.size())];
        if (i % 5 == 4) {
            text += " " + words[pick(words.size())];
        }
        const std::string framed = Framed(kWordFrames[pick(std::size(kWordFrames))], text);
        corpus.european_utf8.push_back({framed, framed});
    }
    for (int i = 0; i < 3000; ++i) {
        std::string framed;
        for (char c : std::string_view(kSymbolFrames[pick(std::size(kSymbolFrames))])) {
            if (c == '%') {
                // Each % draws its own number, below 100 for even i and below 3000 for odd, so
                // both short quantities and year-like numbers occur.
                framed += std::to_string(pick(i % 2 == 0 ? 100 : 3000));
            } else if (c == '$') {
                framed += ascii[pick(ascii.size())];
            } else {
                framed += c;
            }
        }
        corpus.symbols_utf8.push_back({framed, framed});
    }
    return corpus;
}

}  // namespace quorvex::testing
