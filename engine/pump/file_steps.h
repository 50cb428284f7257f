#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "base/piece_size.h"
#include "files/source_file.h"
#include "pump/write_output.h"
#include "search/match_options.h"
#include "search/occurrence_filter.h"
#include "search/pattern_set.h"
#include "search/replace.h"
#include "text/code_page.h"
#include "text/encoding.h"

namespace quorvex {

// The stages of one file's conversion that depend on what the user asked for. FixedSteps
// serves settings fixed for the run; tests bring their own. The workers of a parallel run
// ask for stages from several threads at once.
class FileSteps {
  public:
    explicit FileSteps(const CodePage& ansi) : ansi_(ansi) {}
    virtual ~FileSteps() = default;

    // The code page of ANSI text.
    const CodePage& Ansi() const { return ansi_; }

    // The replacing stage for content in `encoding`, and the export-and-write stage for the
    // file read as `source`. Each is asked for once as a file's conversion begins, and both
    // once more, from the start, when a file taken as UTF-8 turns out to be ANSI text.
    virtual std::unique_ptr<ContentReplacer> ReplaceInContent(const Encoding& encoding) = 0;
    virtual std::unique_ptr<ExportedOutput> WriteOutput(const std::string& path,
                                                        const SourceFile& source) = 0;

    // True when a file whose whole content is `content` is certain to come out of its
    // conversion byte for byte as it is, so that a walk may leave it unopened.
    virtual bool LeavesAlone(std::string_view /*content*/) const { return false; }

    UnmarkedText unmarked = UnmarkedText::Detect;
    // A file whose export would lose anything is refused (ELossError) instead of written.
    bool strict = false;
    // The first loss of an export and its line are told in the file's report: one more
    // count of the converted output's line breaks, up to that loss.
    bool locate_first_loss = false;
    std::size_t piece_size = kPieceSize;                   // content read at a time
    std::size_t replaced_chunk_size = kReplacedChunkSize;  // replaced content handed on at most

  private:
    const CodePage& ansi_;
};

// What the user asked of a run.
struct ConversionSettings {
    SearchPairs texts;  // applied together, in one pass
    ExportFormat format = ExportFormat::Keep;
    UnmarkedText unmarked = UnmarkedText::Detect;
    bool strict = false;  // see FileSteps::strict
    MatchOptions match;
    // The texts compiled as patterns, where `match` asks for patterns: made once for a run
    // by WithPatterns, else for each file anew.
    std::shared_ptr<const PatternSet> patterns;
};

// The settings with their patterns compiled, where they have patterns. Throws
// EPatternError, naming the pattern, for one that cannot be used.
ConversionSettings WithPatterns(ConversionSettings settings);

// The pairs with each text to find "replaced" by itself: the content passes as it is and
// the replacements say where the texts occur.
SearchPairs FoundAsThemselves(SearchPairs pairs);

// The replacing stage of `settings` for content in `encoding`: the texts matched on bytes
// or as patterns, as `settings.match` says. With `find_only` every occurrence is "replaced"
// by itself, for a search that wants only where they are.
std::unique_ptr<ContentReplacer> ReplaceInContent(const Encoding& encoding,
                                                  const ConversionSettings& settings,
                                                  bool find_only = false);

// The stages for settings fixed for the whole run.
class FixedSteps final : public FileSteps {
  public:
    FixedSteps(const ConversionSettings& settings, const CodePage& ansi);

    std::unique_ptr<ContentReplacer> ReplaceInContent(const Encoding& encoding) override;
    std::unique_ptr<ExportedOutput> WriteOutput(const std::string& path,
                                                const SourceFile& source) override;
    // Kept in its own encoding, a file changes only where a search text occurs.
    bool LeavesAlone(std::string_view content) const override;

  private:
    const ConversionSettings settings_;
    const OccurrenceFilter filter_;
};

}  // namespace quorvex
