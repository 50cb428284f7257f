#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "text/encoding.h"
#include "text/reading_scores.h"
#include "text/utf8_validation.h"

namespace quorvex {

// What the recognition of unmarked content decided, and whether the other reading was
// nearly as likely (the dry run marks such a file with "?").
struct UnmarkedVerdict {
    EncodingKind kind = ekAnsi;
    bool close_call = false;
};

// What a file's content is: its byte-order mark first, then, for content without one,
// whether its bytes are UTF-8. Every reader of files asks this one place: a conversion, a
// diff and a dry run as they read, the walk's look at a file it leaves alone.
//
// Unmarked content is UTF-8 when all of its bytes are well-formed UTF-8 and one of them is
// 0x80 or above; anything else is ANSI text (pure ASCII reads the same either way and stays
// ANSI text, as files with no sign of their encoding always were). Content that is such
// UTF-8 and valid text of the ANSI code page too goes to the likelier reading of the two
// (see ReadingScores), unless AssumeUtf8 says UTF-8. With AssumeAnsi it is always ANSI text.
class UnmarkedRecognition {
  public:
    // Without a code page, valid UTF-8 is UTF-8 unscored: enough for a check of UTF-8 alone.
    explicit UnmarkedRecognition(UnmarkedText unmarked, const CodePage* ansi = nullptr)
        : detect_(unmarked != UnmarkedText::AssumeAnsi) {
        if (ansi != nullptr && unmarked == UnmarkedText::Detect) {
            scores_.emplace(*ansi);
        }
    }

    // Takes the next piece of the content; false once it can no longer be UTF-8, when it is
    // ANSI text whatever follows.
    bool Feed(std::string_view piece) {
        if (!detect_ || !utf8_.Feed(piece)) {
            return false;
        }
        if (scores_ && scores_->Ambiguous()) {
            scores_->Feed(piece);
        }
        return true;
    }
    // True while more content could still change the verdict on what was fed so far: a
    // caller that decides early reads on until it is false (or the content ends), so that
    // the verdict does not depend on how the content was cut.
    bool VerdictMayChange() const { return scores_ && scores_->Unsettled(); }
    // Once a verdict is taken, the rest is only checked for UTF-8.
    void StopScoring() { scores_.reset(); }

    // True when what was fed is UTF-8 with a non-ASCII byte so far: enough for a caller that
    // takes a file as UTF-8 on trust and checks the rest as it reads it.
    bool Utf8SoFar() const { return detect_ && !utf8_.Broken() && utf8_.SawNonAscii(); }
    // True once what was fed can no longer be UTF-8.
    bool Broken() const { return !detect_ || utf8_.Broken(); }
    // True when all that was fed is well-formed UTF-8 ending on a whole character.
    bool WellFormed() const { return detect_ && utf8_.Finish(); }
    // The check of UTF-8 where it stands, for a caller that goes on checking the rest alone.
    const Utf8Validator& Utf8Check() const { return utf8_; }

    // The verdict once all of the content was fed.
    UnmarkedVerdict Verdict() const { return VerdictOn(true); }
    EncodingKind Kind() const { return Verdict().kind; }
    // The verdict on what was fed so far, for a caller that decides before the end: a
    // character cut off by the end of the piece counts as far as it goes.
    UnmarkedVerdict VerdictSoFar() const { return VerdictOn(false); }

  private:
    UnmarkedVerdict VerdictOn(bool at_end) const {
        if (!detect_ || !utf8_.SawNonAscii() || utf8_.Broken() || (at_end && !utf8_.Finish())) {
            return {};
        }
        if (scores_ && scores_->Ambiguous()) {
            const ReadingVerdict reading = scores_->Judge(at_end);
            return {reading.ansi ? ekAnsi : ekUtf8, reading.close_call};
        }
        return {ekUtf8, false};
    }

    bool detect_;
    Utf8Validator utf8_;
    std::optional<ReadingScores> scores_;
};

// What the whole of a small file's bytes are.
struct RecognisedContent {
    EncodingKind kind = ekAnsi;
    std::size_t mark_length = 0;  // of the byte-order mark the bytes begin with
    bool close_call = false;      // see UnmarkedVerdict
};
RecognisedContent RecogniseContent(std::string_view bytes, UnmarkedText unmarked,
                                   const CodePage& ansi);

}  // namespace quorvex
