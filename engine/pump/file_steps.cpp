/*
 * Turns the settings of a run into the replacing and writing stages of each file. Patterns are
 * compiled once, when the steps are constructed, and every later stage shares them. Byte matching
 * takes the text pairs directly instead.
 */
#include "pump/file_steps.h"

namespace quorvex {

// Works on its own copy, so the caller's pairs keep their replacements: "cat" to "dog" becomes
// "cat" to "cat" here only.
SearchPairs FoundAsThemselves(SearchPairs pairs) {
    for (SearchTexts& texts : pairs) {
        texts.replacement = texts.find;
    }
    return pairs;
}

ConversionSettings WithPatterns(ConversionSettings settings) {
    if (!settings.patterns) {
        settings.patterns = CompilePatterns(settings.texts, settings.match);
    }
    return settings;
}

std::unique_ptr<ContentReplacer> ReplaceInContent(const Encoding& encoding,
                                                  const ConversionSettings& settings,
                                                  bool find_only) {
    if (settings.match.OnBytes()) {
        if (!find_only) {
            return ReplaceInContent(encoding, settings.texts);
        }
        return ReplaceInContent(encoding, FoundAsThemselves(settings.texts));
    }
    std::shared_ptr<const PatternSet> patterns = settings.patterns;
    if (!patterns) {
        patterns = CompilePatterns(settings.texts, settings.match);
    }
    return ReplaceInContent(encoding, std::move(patterns), find_only);
}

FixedSteps::FixedSteps(const ConversionSettings& settings, const CodePage& ansi)
    : FileSteps(ansi), settings_(WithPatterns(settings)), filter_(settings.texts, ansi) {
    // The conversion reads these two from the base class; left uncopied, strict would stay false
    // and lossy files would be written.
    unmarked = settings.unmarked;
    strict = settings.strict;
}

std::unique_ptr<ContentReplacer> FixedSteps::ReplaceInContent(const Encoding& encoding) {
    // Qualified because the member of the same name hides the free function.
    return quorvex::ReplaceInContent(encoding, settings_);
}

std::unique_ptr<ExportedOutput> FixedSteps::WriteOutput(const std::string& path,
                                                        const SourceFile& source) {
    return quorvex::WriteOutput(path, source, settings_.format, Ansi());
}

// The UTF-8 byte-order mark is not written back, so such a file always changes.
bool FixedSteps::LeavesAlone(std::string_view content) const {
    // False only means the file must be converted: matching by patterns gives it without the
    // content being searched.
    return settings_.format == ExportFormat::Keep && ByteOrderMarkAt(content).kind != ekUtf8 &&
           settings_.match.OnBytes() && filter_.Usable() && !filter_.MightOccur(content);
}

}  // namespace quorvex
