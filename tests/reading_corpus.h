#pragma once

#include <string>
#include <vector>

namespace quorvex::testing {

// Short unmarked files made from text that Debian's packages ship, for the recognition of
// content that reads both as UTF-8 and as GBK: Chinese from fortunes-zh (as UTF-8, and
// encoded into code page 936), words of European languages and Cyrillic from the word lists
// (wfrench, wngerman, wspanish, witalian, wportuguese, wpolish, wbulgarian, wukrainian),
// and common symbols in short ASCII texts. Every sample is drawn with fixed seeds, so the
// corpus is the same on every machine; the tuning part and the hold-out part come from
// disjoint entries and words of the sources.
struct CorpusSample {
    std::string bytes;
    std::string shown;  // the text as UTF-8, for a failure to name
};

struct ReadingCorpus {
    std::vector<CorpusSample> gbk_ambiguous;  // GBK bytes that are valid UTF-8 too
    std::vector<CorpusSample> chinese_utf8;
    std::vector<CorpusSample> european_utf8;
    std::vector<CorpusSample> symbols_utf8;
};

enum class CorpusPart { Tuning, HoldOut };

// Empty lists and `missing` naming the file when a package's file is not installed.
ReadingCorpus MakeReadingCorpus(CorpusPart part, std::string& missing);

}  // namespace quorvex::testing
