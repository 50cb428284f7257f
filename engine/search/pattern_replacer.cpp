#include "search/pattern_replacer.h"

#include <algorithm>
#include <cstdio>
#include <new>

#include "base/piece_size.h"
#include "search/pattern_errors.h"
#include "text/transcode.h"

namespace quorvex {
namespace {

// PCRE2's own limits, set here so that they do not change with its build: a pattern that
// backtracks without end fails the file within a second or so.
constexpr std::uint32_t kMatchLimit = 10'000'000;
constexpr std::uint32_t kDepthLimit = 10'000'000;
constexpr PCRE2_SIZE kHeapLimitKiB = 20'000;
constexpr PCRE2_SIZE kJitStackStart = 32 << 10;
constexpr PCRE2_SIZE kJitStackMost = 1 << 20;

std::string CharacterText(char32_t code_point) {
    char label[16];
    std::snprintf(label, sizeof label, "U+%04X", static_cast<unsigned>(code_point));
    return "\"" + Utf8FromCodePoint(code_point) + "\" (" + label + ")";
}

// Where the character before `at` begins: an invalid byte counts as a character.
std::size_t CharacterBefore(std::string_view text, std::size_t at) {
    do {
        --at;
    } while (at > 0 && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80 &&
             (static_cast<unsigned char>(text[at - 1]) >= 0x80));
    return at;
}

// Where the character at `at` ends: a byte of no sequence counts as a character.
std::size_t CharacterAfter(std::string_view text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    std::size_t end = at + 1;
    while (end < at + length && end < text.size() &&
           (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
        ++end;
    }
    return end;
}

}  // namespace

PatternReplacer::PatternReplacer(std::shared_ptr<const PatternSet> patterns,
                                 const Encoding& encoding, bool find_only)
    : patterns_(std::move(patterns)), encoding_(encoding), find_only_(find_only), text_(encoding) {
    const std::size_t count = patterns_->Patterns().size();
    next_.resize(count);
    plain_.resize(count);
    plain_made_.assign(count, false);
    context_ = pcre2_match_context_create(nullptr);
    if (context_ == nullptr) {
        throw std::bad_alloc();
    }
    pcre2_set_match_limit(context_, kMatchLimit);
    pcre2_set_depth_limit(context_, kDepthLimit);
    pcre2_set_heap_limit(context_, kHeapLimitKiB);
    for (const std::unique_ptr<Pattern>& pattern : patterns_->Patterns()) {
        match_data_.push_back(pcre2_match_data_create_from_pattern(pattern->Code(), nullptr));
        if (match_data_.back() == nullptr) {
            FreeMatching();
            throw std::bad_alloc();
        }
    }
}

PatternReplacer::~PatternReplacer() {
    FreeMatching();
}

void PatternReplacer::FreeMatching() {
    for (pcre2_match_data* data : match_data_) {
        pcre2_match_data_free(data);
    }
    match_data_.clear();
    pcre2_match_context_free(context_);
    context_ = nullptr;
    pcre2_jit_stack_free(jit_stack_);
    jit_stack_ = nullptr;
}

void PatternReplacer::Feed(std::string_view piece, ReplacedOutput& out) {
    examined_ += piece.size();
    if (stopped_) {
        out.Append(piece);
        return;
    }
    Decode(piece, false, out);
}

void PatternReplacer::Finish(ReplacedOutput& out) {
    if (!stopped_) {
        Decode({}, true, out);
        stopped_ = true;
    }
}

void PatternReplacer::Restart() {
    text_.Clear();
    for (NextMatch& next : next_) {
        next = NextMatch{};
    }
    position_ = 0;
    after_empty_ = false;
    wait_until_ = 0;
    stopped_ = false;
}

// What comes before is only looked back at: settled as it is decoded, never replaced.
void PatternReplacer::RestartAfter(std::string_view before) {
    Restart();
    text_.Add(before, false);
    text_.Settle(text_.Text().size());
    position_ = text_.Text().size();
    KeepOnlyLookBehind();
}

// A match left undecided is tried again only once the text held has doubled, so that one
// growing towards the window is searched a few times, not once for every piece.
void PatternReplacer::Decode(std::string_view bytes, bool last, ReplacedOutput& out) {
    if (const std::optional<std::string> rest = text_.Add(bytes, last)) {
        Match(true, out);
        out.Append(*rest);
        stopped_ = true;
        return;
    }
    if (!last && text_.Text().size() < wait_until_) {
        return;
    }
    wait_until_ = 0;
    Match(last, out);
}

bool PatternReplacer::StillKnown(const NextMatch& next, bool last) const {
    switch (next.state) {
        case NextMatch::State::Unknown:
            return false;
        case NextMatch::State::Found:
            return next.start > position_ ||
                   (next.start == position_ && !(after_empty_ && next.end == next.start));
        case NextMatch::State::Partial:
            return !last && next.start >= position_ && next.text_size == text_.Text().size();
        case NextMatch::State::None:
            return next.text_size == text_.Text().size();
    }
    return false;
}

// After an empty match, as PCRE2's global substitution goes on: a longer match at the same
// place, else the search goes on a character later (a CR LF is one).
void PatternReplacer::Search(std::size_t index, bool last) {
    NextMatch& next = next_[index];
    if (StillKnown(next, last)) {
        return;
    }
    const std::string_view text = text_.Text();
    std::size_t from = position_;
    if (next.state == NextMatch::State::None || next.state == NextMatch::State::Partial) {
        from = std::max(from, next.none_before);
    }
    const std::uint32_t partial = last ? 0 : PCRE2_PARTIAL_HARD;
    next.text_size = text.size();
    if (after_empty_ && from == position_) {
        // Next to bytes that are no text PCRE2 may answer an anchored search with a match
        // further on: only one at this very place counts.
        if (Try(index, from, partial | PCRE2_NOTEMPTY_ATSTART | PCRE2_ANCHORED) &&
            next.start == from) {
            return;
        }
        if (!last && text.size() - from < 2 && text.substr(from).starts_with('\r')) {
            // Whether a line feed follows is yet to be seen.
            next.state = NextMatch::State::Partial;
            next.start = from;
            next.none_before = from;
            return;
        }
        if (from == text.size()) {
            next.state = NextMatch::State::None;
            next.none_before = from;
            return;
        }
        from = text.substr(from).starts_with("\r\n") ? from + 2 : CharacterAfter(text, from);
    }
    Try(index, from, partial);
}

// True when a match or an undecided one was found; else none starts from `from` on.
bool PatternReplacer::Try(std::size_t index, std::size_t from, std::uint32_t options) {
    NextMatch& next = next_[index];
    const std::string_view text = text_.Text();
    const Pattern& pattern = *patterns_->Patterns()[index];
    pcre2_match_data* data = match_data_[index];
    int result = pcre2_match(pattern.Code(), reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(),
                             from, options, data, context_);
    if (result == PCRE2_ERROR_JIT_STACKLIMIT && jit_stack_ == nullptr) {
        // The JIT's 32 KiB on the thread's own stack do for most patterns; a stack of its own,
        // mapped for this one, is made only when they do not (mapping one for every file
        // costs a run over many small files dearly).
        jit_stack_ = pcre2_jit_stack_create(kJitStackStart, kJitStackMost, nullptr);
        if (jit_stack_ == nullptr) {
            throw std::bad_alloc();
        }
        pcre2_jit_stack_assign(context_, nullptr, jit_stack_);
        result = pcre2_match(pattern.Code(), reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(),
                             from, options, data, context_);
    }
    const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data);
    if (result == PCRE2_ERROR_NOMATCH) {
        next.state = NextMatch::State::None;
        next.none_before = text.size();
        return false;
    }
    if (result == PCRE2_ERROR_PARTIAL) {
        next.state = NextMatch::State::Partial;
        next.start = ovector[0];
        next.none_before = ovector[0];
        return true;
    }
    if (result < 0) {
        MatchFailed(index, result);
    }
    next.state = NextMatch::State::Found;
    next.pairs = pcre2_get_ovector_count(data);
    next.ovector.assign(ovector, ovector + 2 * next.pairs);
    // \K may put a match's start after its end; it is then an empty match at its end.
    next.start = std::min(ovector[0], ovector[1]);
    next.end = ovector[1];
    return true;
}

void PatternReplacer::Match(bool last, ReplacedOutput& out) {
    const std::size_t count = next_.size();
    while (true) {
        std::size_t best = count;
        for (std::size_t i = 0; i < count; ++i) {
            Search(i, last);
            const NextMatch& next = next_[i];
            if (next.state == NextMatch::State::Found &&
                (best == count || next.start < next_[best].start)) {
                best = i;
            }
        }
        // A match still undecided that may start first, or as early and come first, holds
        // up everything from its start.
        std::size_t undecided = count;
        for (std::size_t i = 0; i < count; ++i) {
            const NextMatch& next = next_[i];
            if (next.state != NextMatch::State::Partial) {
                continue;
            }
            const bool blocks = best == count || next.start < next_[best].start ||
                                (next.start == next_[best].start && i < best);
            if (blocks && (undecided == count || next.start < next_[undecided].start)) {
                undecided = i;
            }
        }
        if (undecided != count) {
            const std::size_t start = next_[undecided].start;
            if (start > position_) {
                out.Append(text_.Settle(start));
                position_ = start;
                after_empty_ = false;
            }
            if (text_.Text().size() - start > kPatternWindow) {
                throw EPatternFailure("The pattern \"" + patterns_->Patterns()[undecided]->Text() +
                                      "\" needs more than " + std::to_string(kPatternWindow >> 20) +
                                      " MiB of text at once to decide a match");
            }
            break;
        }
        if (best == count) {
            out.Append(text_.Settle(text_.Text().size()));
            if (text_.Text().size() > position_) {
                position_ = text_.Text().size();
                after_empty_ = false;
            }
            break;
        }
        Replace(best, out);
    }
    KeepOnlyLookBehind();
    if (!last && next_.size() > 0) {
        // Tried again at once where the text held would pass the window, to fail there.
        const std::size_t held = text_.Text().size() - text_.Settled();
        wait_until_ =
            held > 0 ? std::min(text_.Text().size() + held, text_.Settled() + kPatternWindow + 1)
                     : 0;
    }
}

void PatternReplacer::Replace(std::size_t index, ReplacedOutput& out) {
    const NextMatch& next = next_[index];
    out.Append(text_.Settle(next.start));
    const std::string_view found = text_.Settle(next.end);
    const std::string& replacement = ReplacementBytes(index, found);
    if (out.NotesReplacements()) {
        auto held = std::make_shared<std::string>(found);
        held->append(replacement);
        const std::string_view both = *held;
        out.AppendReplacement(both.substr(0, found.size()), both.substr(found.size()),
                              std::move(held));
    } else {
        out.AppendReplacement(found, replacement);
    }
    ++count_;
    after_empty_ = next.start == next.end;
    position_ = next.end;
}

const std::string& PatternReplacer::ReplacementBytes(std::size_t index, std::string_view found) {
    const Pattern& pattern = *patterns_->Patterns()[index];
    const ReplacementTemplate& replacement = pattern.Replacement();
    if (find_only_) {
        encoded_.assign(found);
        return encoded_;
    }
    if (replacement.IsPlain() && plain_made_[index]) {
        return plain_[index];
    }
    expanded_.clear();
    const NextMatch& next = next_[index];
    replacement.Expand(text_.Text(), next.ovector.data(), next.pairs, expanded_);
    encoded_.clear();
    char32_t missing = 0;
    if (!text_.Encode(expanded_, encoded_, missing)) {
        throw EPatternFailure("The replacement of the pattern \"" + pattern.Text() +
                              "\" has the character " + CharacterText(missing) +
                              ", which does not exist in " + encoding_.Label());
    }
    if (replacement.IsPlain()) {
        plain_[index] = encoded_;
        plain_made_[index] = true;
    }
    return encoded_;
}

// Only what patterns may look back at stays of the settled text, and no less than any
// match found but not yet replaced needs.
void PatternReplacer::KeepOnlyLookBehind() {
    const std::string_view text = text_.Text();
    std::size_t keep = text_.Settled();
    for (std::uint32_t i = 0; i < patterns_->LookBehind() && keep > 0; ++i) {
        keep = CharacterBefore(text, keep);
    }
    for (const NextMatch& next : next_) {
        if (next.state != NextMatch::State::Found) {
            continue;
        }
        for (const PCRE2_SIZE offset : next.ovector) {
            if (offset != PCRE2_UNSET) {
                keep = std::min(keep, static_cast<std::size_t>(offset));
            }
        }
    }
    if (keep == 0) {
        return;
    }
    const std::size_t gone = text_.Forget(keep);
    position_ -= gone;
    for (NextMatch& next : next_) {
        if (next.state == NextMatch::State::Unknown) {
            continue;
        }
        next.start = next.start >= gone ? next.start - gone : 0;
        next.end = next.end >= gone ? next.end - gone : 0;
        next.none_before = next.none_before >= gone ? next.none_before - gone : 0;
        next.text_size -= gone;
        for (PCRE2_SIZE& offset : next.ovector) {
            if (offset != PCRE2_UNSET) {
                offset -= gone;
            }
        }
    }
}

void PatternReplacer::MatchFailed(std::size_t index, int code) const {
    if (code == PCRE2_ERROR_NOMEMORY) {
        throw std::bad_alloc();
    }
    std::string reason;
    if (code == PCRE2_ERROR_MATCHLIMIT) {
        reason = "reached the match limit: it backtracks too much (PCRE2 stops after " +
                 std::to_string(kMatchLimit) + " steps)";
    } else if (code == PCRE2_ERROR_DEPTHLIMIT || code == PCRE2_ERROR_HEAPLIMIT ||
               code == PCRE2_ERROR_JIT_STACKLIMIT) {
        reason = "needs more memory to match than PCRE2 is given";
    } else {
        PCRE2_UCHAR message[256];
        pcre2_get_error_message(code, message, sizeof message);
        reason = std::string("could not be matched: ") + reinterpret_cast<const char*>(message);
    }
    throw EPatternFailure("The pattern \"" + patterns_->Patterns()[index]->Text() + "\" " + reason);
}

}  // namespace quorvex
