#include "text/reading_scores.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "text/code_page.h"
#include "text/code_page_tables.h"
#include "text/han_frequency.h"

namespace quorvex {
namespace {

// Costs are bits: a character that one text in 2^n has there costs n. They were tuned on
// the tuning part of the corpus test (tests/reading_recognition_test.cpp), never on its
// hold-out part.

// A verdict closer than this, in bits, is a close call: the other reading was less than a
// few dozen times less likely.
constexpr double kCloseCall = 6.0;
// What the code page's reading is given before the costs are compared (see Judge).
constexpr double kAnsiPrior = 5.0;
// Once one reading leads by this much, what follows is not scored: a text of one kind does
// not turn into the other, and a long Russian UTF-8 text (every word of it valid GBK too)
// would otherwise cost a scoring of every word of its first piece.
constexpr double kSettled = 64.0;

enum class Script : std::uint8_t {
    None,  // not a letter: ASCII punctuation, digits, spaces, symbols
    Latin,
    Greek,
    Cyrillic,
    Armenian,
    Hebrew,
    Arabic,
    OtherLetters,  // Syriac, Thaana, N'Ko, the Indic scripts, Thai, Georgian ...
    Cjk,           // hanzi, kana, hangul: they mix freely in East Asian text
};

bool IsAsciiLetter(char32_t c) {
    return (c | 0x20) >= 'a' && (c | 0x20) <= 'z';
}
bool IsDigit(char32_t c) {
    return c >= '0' && c <= '9';
}
bool IsHan(char32_t c) {
    return (c >= 0x3400 && c <= 0x4DBF) || (c >= kHanFirst && c <= kHanLast) ||
           (c >= 0xF900 && c <= 0xFAFF) || (c >= 0x20000 && c <= 0x3FFFF);
}

Script ScriptOf(char32_t c) {
    if (c < 0x80) {
        return IsAsciiLetter(c) ? Script::Latin : Script::None;
    }
    if ((c >= 0xC0 && c <= 0x24F && c != 0xD7 && c != 0xF7) || (c >= 0x1E00 && c <= 0x1EFF)) {
        return Script::Latin;
    }
    if ((c >= 0x386 && c <= 0x3FF && c != 0x387) || (c >= 0x1F00 && c <= 0x1FFF)) {
        return Script::Greek;
    }
    if (c >= 0x400 && c <= 0x52F && !(c >= 0x482 && c <= 0x489)) {
        return Script::Cyrillic;
    }
    if (c >= 0x531 && c <= 0x58F) {
        return Script::Armenian;
    }
    if (c >= 0x5D0 && c <= 0x5FF) {
        return Script::Hebrew;
    }
    if ((c >= 0x620 && c <= 0x6FF) || (c >= 0x750 && c <= 0x77F)) {
        return Script::Arabic;
    }
    if ((c >= 0x700 && c <= 0x7FF) || (c >= 0x900 && c <= 0xDFF) || (c >= 0xE00 && c <= 0xEFF) ||
        (c >= 0x10A0 && c <= 0x10FF)) {
        return Script::OtherLetters;
    }
    if (IsHan(c) || (c >= 0x3040 && c <= 0x30FF) || (c >= 0xAC00 && c <= 0xD7A3)) {
        return Script::Cjk;
    }
    return Script::None;
}

// How unlikely a letter is: alone (no letter of its script on either side: a lone Greek or
// Cyrillic letter between ASCII is what a GBK hanzi read as UTF-8 mostly looks like),
// starting a word, or going on one.
struct LetterCosts {
    double alone;
    double first;
    double inside;
};

bool IsCommonLoneLetter(char32_t c) {
    switch (c) {
        case 0xE0:
        case 0xE9:
        case 0xE8:
        case 0xF3:
        case 0xF2:
        case 0xF9:  // à é è ó ò ù
        case 0x3B1:
        case 0x3B2:
        case 0x3B3:
        case 0x3B4:
        case 0x3B5:
        case 0x3B8:  // α β γ δ ε θ
        case 0x3BB:
        case 0x3BC:
        case 0x3C0:
        case 0x3C3:
        case 0x3C4:
        case 0x3C6:  // λ μ π σ τ φ
        case 0x3C9:
        case 0x394:
        case 0x3A3:
        case 0x3A9:  // ω Δ Σ Ω
        case 0x432:
        case 0x438:
        case 0x441:
        case 0x43A:
        case 0x43E:
        case 0x443:  // в и с к о у
        case 0x430:
        case 0x44F:  // а я
            return true;
        default:
            return false;
    }
}

LetterCosts CostsOf(char32_t c, Script script) {
    switch (script) {
        case Script::Latin:
            if (c <= 0xFF) {
                return {c >= 0xDF ? 15.0 : 17.0, 6, 3};
            }
            if (c <= 0x17F) {
                return {19, 8, 4};
            }
            if (c >= 0x1E00) {
                return {16, 10, 5};
            }
            return {20, 14, 9};
        case Script::Greek:
            return c <= 0x3CE ? LetterCosts{15, 8, 3} : LetterCosts{20, 12, 6};
        case Script::Cyrillic:
            return c <= 0x45F ? LetterCosts{16, 8, 3} : LetterCosts{20, 14, 7};
        case Script::Hebrew:
        case Script::Arabic:
            return {18, 10, 3};
        case Script::Armenian:
            return {18, 12, 4};
        default:
            return {20, 14, 5};
    }
}

double LetterCost(char32_t c, Script script, char32_t before, char32_t after) {
    const LetterCosts costs = CostsOf(c, script);
    // An elided article or pronoun ends in an apostrophe that the next word's letter goes on
    // from (Italian c'è, French l'été).
    const bool elided = script == Script::Latin && (before == '\'' || before == 0x2019);
    const Script left = elided ? Script::Latin : ScriptOf(before);
    const Script right = ScriptOf(after);
    double cost = left == script          ? costs.inside
                  : right == script       ? costs.first
                  : IsCommonLoneLetter(c) ? costs.alone - 3
                                          : costs.alone;
    // A word that changes script within itself is what bytes of another text read wrongly
    // look like; Latin letters glued to Cyrillic or Greek ones hardly occur.
    if (left != Script::None && left != script) {
        cost += 8;
    }
    if (right != Script::None && right != script) {
        cost += 8;
    }
    return cost;
}

double HanCharCost(char32_t c, char32_t before, char32_t after) {
    double cost = c >= kHanFirst && c <= kHanLast ? HanCost(c) : 26;
    // Chinese text glues hanzi to Latin letters less often than it spaces them.
    if (IsAsciiLetter(before)) {
        cost += 3;
    }
    if (IsAsciiLetter(after)) {
        cost += 3;
    }
    return cost;
}

bool IsSpaceOrEnd(char32_t c) {
    return c == ' ' || c == '\n' || c == '\t' || c == '\r';
}

// The Latin-1 symbols and where each is at home; those that are not are rare in any text.
double Latin1SymbolCost(char32_t c, char32_t before, char32_t after) {
    const bool digit_before = IsDigit(before);
    const bool digit_after = IsDigit(after);
    const bool space_before = IsSpaceOrEnd(before);
    const bool space_after = IsSpaceOrEnd(after);
    const bool letter_before = ScriptOf(before) == Script::Latin;
    const bool letter_after = ScriptOf(after) == Script::Latin;
    double cost = 16;
    bool at_home = false;
    switch (c) {
        case 0xA0:  // no-break space, between words and numbers
            cost = 9;
            at_home = (letter_before || digit_before) && (letter_after || digit_after);
            break;
        case 0xA9:  // ©
        case 0xAE:  // ®
            cost = 8;
            at_home = space_before || space_after || digit_after || letter_before;
            break;
        case 0xB0:  // °
            cost = 8;
            at_home = digit_before || letter_after;
            break;
        case 0xB1:  // ±
            cost = 9;
            at_home = digit_after || space_after;
            break;
        case 0xB5:  // µ
            cost = 9;
            at_home = letter_after || digit_before || space_before;
            break;
        case 0xA7:  // §
            cost = 8;
            at_home = space_after || digit_after || space_before;
            break;
        case 0xBC:  // ¼
        case 0xBD:  // ½
        case 0xBE:  // ¾
            cost = 9;
            at_home = digit_before || digit_after || after == ' ';
            break;
        case 0xAB:  // «
            cost = 8;
            at_home = letter_after || space_after || space_before;
            break;
        case 0xBB:  // »
            cost = 8;
            at_home = letter_before || space_before || space_after;
            break;
        case 0xD7:  // ×
        case 0xF7:  // ÷
            cost = 9;
            at_home = digit_before || digit_after || space_before || space_after;
            break;
        case 0xA2:  // ¢
        case 0xA3:  // £
        case 0xA5:  // ¥
            cost = 9;
            at_home = digit_after || digit_before;
            break;
        case 0xB2:  // ²
        case 0xB3:  // ³
        case 0xB9:  // ¹
            cost = 10;
            at_home = letter_before || digit_before;
            break;
        case 0xB7:  // ·
            cost = 10;
            at_home = (letter_before && letter_after) || (before == ' ' && after == ' ');
            break;
        case 0xBF:  // ¿
        case 0xA1:  // ¡
            cost = 9;
            at_home = letter_after || space_before;
            break;
        case 0xAA:  // ª
        case 0xBA:  // º, ordinals in Spanish and Portuguese
            cost = 12;
            at_home = digit_before;
            break;
        default:
            break;
    }
    return at_home ? cost - 3 : cost + 5;
}

bool IsCommonCjkPunctuation(char32_t c) {
    switch (c) {
        case 0x3000:  // ideographic space
        case 0x3001:  // 、
        case 0x3002:  // 。
        case 0x300A:  // 《
        case 0x300B:  // 》
        case 0x300C:  // 「
        case 0x300D:  // 」
        case 0x3010:  // 【
        case 0x3011:  // 】
        case 0xFF01:  // ！
        case 0xFF08:  // （
        case 0xFF09:  // ）
        case 0xFF0C:  // ，
        case 0xFF1A:  // ：
        case 0xFF1B:  // ；
        case 0xFF1F:  // ？
            return true;
        default:
            return false;
    }
}

double GeneralPunctuationCost(char32_t c, char32_t before, char32_t after) {
    switch (c) {
        case 0x2013:  // –
        case 0x2014:  // —
        case 0x2026:  // …
        case 0x2022:  // •
            return 7;
        case 0x2018:  // ‘
        case 0x2019:  // ’
        case 0x201C:  // “
        case 0x201D:  // ”
        case 0x201E:  // „
        case 0x2039:  // ‹
        case 0x203A:  // ›
            return ScriptOf(before) != Script::None || ScriptOf(after) != Script::None ||
                           IsSpaceOrEnd(before) || IsSpaceOrEnd(after)
                       ? 6
                       : 9;
        case 0x2030:  // ‰
        case 0x2032:  // ′
        case 0x2033:  // ″
        case 0x203B:  // ※
            return 10;
        case 0x2122:  // ™
            return 9;
        case 0x20AC:  // €
            return IsDigit(before) || IsDigit(after) || IsSpaceOrEnd(before) ? 6 : 9;
        default:
            return c <= 0x200F ? 13 : 16;
    }
}

double SymbolCost(char32_t c, char32_t before, char32_t after) {
    if (c < 0xA0) {
        return 40;  // C1 controls
    }
    if (c <= 0xBF || c == 0xD7 || c == 0xF7) {
        double cost = Latin1SymbolCost(c, before, after);
        // Glued to other non-ASCII characters, a Latin-1 symbol is what the second half of
        // a double-byte character read as UTF-8 looks like; only quotation marks and the
        // no-break space sit next to letters of any kind.
        if (c != 0xA0 && c != 0xAB && c != 0xBB && (before >= 0x80 || after >= 0x80)) {
            cost += 6;
        }
        return cost;
    }
    if (c >= 0x2B0 && c <= 0x2FF) {
        return 20;  // spacing modifier letters
    }
    if (c >= 0x300 && c <= 0x36F) {
        // A combining mark goes on a letter.
        return ScriptOf(before) != Script::None ? 6 : 24;
    }
    if (c >= 0x2000 && c <= 0x20CF) {
        return GeneralPunctuationCost(c, before, after);
    }
    if (c == 0x2103 || c == 0x2116) {
        return 10;  // ℃ №
    }
    if (c >= 0x2190 && c <= 0x2193) {
        return 9;  // arrows
    }
    if (c == 0x2212 || c == 0x2248 || c == 0x2260 || c == 0x2264 || c == 0x2265 || c == 0x221E ||
        c == 0x221A) {
        return 9;  // − ≈ ≠ ≤ ≥ ∞ √
    }
    if (c >= 0x2100 && c <= 0x27BF) {
        return 13;  // letterlike, number forms, arrows, mathematics, boxes, shapes, dingbats
    }
    if (IsCommonCjkPunctuation(c)) {
        return 7;
    }
    if ((c >= 0x3000 && c <= 0x303F) || (c >= 0xFE30 && c <= 0xFE4F)) {
        return 12;
    }
    if (c >= 0xFF01 && c <= 0xFF5E) {
        return 12;  // full-width ASCII
    }
    if (c >= 0xE000 && c <= 0xF8FF) {
        return 30;  // private use: the code page's user-defined areas
    }
    if (c >= 0x1F300 && c <= 0x1FAFF) {
        return 10;  // emoji
    }
    return c >= 0xFFF0 && c <= 0xFFFF ? 40 : 20;
}

double CharCost(char32_t c, char32_t before, char32_t after) {
    const Script script = ScriptOf(c);
    if (script == Script::Cjk) {
        if (IsHan(c)) {
            return HanCharCost(c, before, after);
        }
        const bool kana = c <= 0x30FF;
        return ScriptOf(before) == Script::Cjk ? (kana ? 6 : 8) : (kana ? 11 : 13);
    }
    if (script != Script::None) {
        return LetterCost(c, script, before, after);
    }
    return SymbolCost(c, before, after);
}

double ReadingCost(const std::vector<char32_t>& chars, char before, char after) {
    // Accented letters make a word only with plain ones: a run of them between spaces or
    // punctuation is letters standing alone.
    const bool latin_word = IsAsciiLetter(static_cast<unsigned char>(before)) ||
                            IsAsciiLetter(static_cast<unsigned char>(after));
    double cost = 0;
    for (std::size_t i = 0; i < chars.size(); ++i) {
        const char32_t c = chars[i];
        const char32_t left = i == 0 ? static_cast<unsigned char>(before) : chars[i - 1];
        const char32_t right =
            i + 1 == chars.size() ? static_cast<unsigned char>(after) : chars[i + 1];
        double char_cost = CharCost(c, left, right);
        if (!latin_word && chars.size() > 1 && ScriptOf(c) == Script::Latin) {
            char_cost = std::max(char_cost, CostsOf(c, Script::Latin).alone - 2);
        }
        cost += char_cost;
    }
    return cost;
}

// The UTF-8 reading of a run; a character cut off by the end of what was fed is left out.
bool DecodeUtf8(std::string_view run, std::vector<char32_t>& chars) {
    chars.clear();
    for (std::size_t at = 0; at < run.size();) {
        const auto lead = static_cast<unsigned char>(run[at]);
        const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
        if (length == 0) {
            return false;
        }
        if (at + length > run.size()) {
            return true;
        }
        char32_t c = lead & (0x7F >> length);
        for (std::size_t i = 1; i < length; ++i) {
            c = c << 6 | (static_cast<unsigned char>(run[at + i]) & 0x3F);
        }
        chars.push_back(c);
        at += length;
    }
    return true;
}

void AppendDecoded(const DecodedChar& decoded, std::vector<char32_t>& chars) {
    const std::string_view utf8(decoded.utf8, decoded.length);
    for (std::size_t at = 0; at < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[at]);
        const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        char32_t c = length == 1 ? lead : lead & (0x7F >> length);
        for (std::size_t i = 1; i < length && at + i < utf8.size(); ++i) {
            c = c << 6 | (static_cast<unsigned char>(utf8[at + i]) & 0x3F);
        }
        chars.push_back(c);
        at += length;
    }
}

// The code page's reading of a run. A lead byte that ends the run takes the ASCII byte after
// it as its trail, as the code page reads it.
bool DecodeAnsi(const CodePageTables& tables, std::string_view run, char after, bool at_end,
                std::vector<char32_t>& chars) {
    chars.clear();
    const std::uint8_t* slots = tables.LeadSlots();
    for (std::size_t at = 0; at < run.size();) {
        const auto lead = static_cast<unsigned char>(run[at]);
        if (slots[lead] == CodePageTables::kNotLead) {
            const DecodedChar& single = tables.Singles()[lead];
            if (single.undecodable != 0) {
                return false;
            }
            AppendDecoded(single, chars);
            ++at;
            continue;
        }
        unsigned char trail = 0;
        if (at + 1 < run.size()) {
            trail = static_cast<unsigned char>(run[at + 1]);
        } else if (after == '\n' && at_end) {
            return false;
        } else if (after == 0) {
            return true;  // cut off by the end of what was fed
        } else {
            trail = static_cast<unsigned char>(after);
        }
        const DecodedChar& pair = tables.PairRows()[std::size_t{slots[lead]} * 256 + trail];
        if (pair.undecodable != 0 || pair.consumed != 2) {
            return false;
        }
        AppendDecoded(pair, chars);
        at += 2;
    }
    return true;
}

// Only GBK's family has a model: its tables read B0 A1 as 啊, the first hanzi of GB 2312.
bool HasModel(const CodePageTables& tables) {
    const std::uint8_t slot = tables.LeadSlots()[0xB0];
    if (slot == CodePageTables::kNotLead) {
        return false;
    }
    const DecodedChar& pair = tables.PairRows()[std::size_t{slot} * 256 + 0xA1];
    return pair.undecodable == 0 && std::string_view(pair.utf8, pair.length) == "\u554A";
}

const char* FirstNonAscii(const char* at, const char* end) {
    constexpr std::uint64_t kHighBits = 0x8080808080808080u;
    while (end - at >= 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, at, 8);
        if ((word & kHighBits) != 0) {
            break;
        }
        at += 8;
    }
    while (at < end && static_cast<unsigned char>(*at) < 0x80) {
        ++at;
    }
    return at;
}

const char* FirstAscii(const char* at, const char* end) {
    while (at < end && static_cast<unsigned char>(*at) >= 0x80) {
        ++at;
    }
    return at;
}

}  // namespace

ReadingScores::ReadingScores(const CodePage& page) {
    if (page.HasLeadBytes() && !page.IsUtf8()) {
        page_ = &page;
    }
    model_ = page_ != nullptr;
}

const CodePageTables* ReadingScores::Tables() const {
    if (tables_ == nullptr && model_) {
        tables_ = &page_->Tables();
        model_ = HasModel(*tables_);
    }
    return model_ ? tables_ : nullptr;
}

ReadingScores::RunCosts ReadingScores::ScoreRun(std::string_view run, char before, char after,
                                                bool at_end) const {
    RunCosts costs;
    std::vector<char32_t> chars;
    DecodeUtf8(run, chars);
    costs.utf8 = ReadingCost(chars, before, after == 0 ? '\n' : after);
    const CodePageTables* tables = Tables();
    if (tables == nullptr || !DecodeAnsi(*tables, run, after, at_end, chars)) {
        costs.ansi_valid = false;
        return costs;
    }
    // A trail byte taken from after the run leaves what follows it unknown.
    const bool took_trail = run.size() % 2 == 1;
    costs.ansi = ReadingCost(chars, before, took_trail || after == 0 ? '\n' : after);
    return costs;
}

void ReadingScores::Add(const RunCosts& costs) {
    if (!costs.ansi_valid) {
        ansi_valid_ = false;
        return;
    }
    utf8_cost_ += costs.utf8;
    ansi_cost_ += costs.ansi;
    settled_ = std::fabs(utf8_cost_ - ansi_cost_) >= kSettled;
}

void ReadingScores::Feed(std::string_view piece) {
    if (!Ambiguous() || settled_ || fed_ >= kScoredBytes) {
        return;
    }
    const std::size_t length = std::min(piece.size(), kScoredBytes - fed_);
    fed_ += length;
    const char* at = piece.data();
    const char* const end = at + length;
    while (at < end && Ambiguous() && !settled_) {
        if (run_.empty()) {
            const char* first = FirstNonAscii(at, end);
            if (first > at) {
                before_ = first[-1];
            }
            at = first;
            if (at == end) {
                break;
            }
        }
        const char* stop = FirstAscii(at, end);
        run_.append(at, stop);
        at = stop;
        if (run_.size() > kLongestRun) {
            ansi_valid_ = false;
            break;
        }
        if (at == end) {
            break;
        }
        Add(ScoreRun(run_, before_, *at, false));
        run_.clear();
    }
}

ReadingVerdict ReadingScores::Judge(bool at_end) const {
    if (!Ambiguous()) {
        return {};
    }
    double utf8 = utf8_cost_;
    double ansi = ansi_cost_;
    if (!run_.empty() && !settled_) {
        // A run the budget or the content's end cut off counts as far as it was read.
        const bool whole = at_end && fed_ < kScoredBytes;
        const RunCosts last = ScoreRun(run_, before_, whole ? '\n' : 0, whole);
        if (!last.ansi_valid) {
            return {};
        }
        utf8 += last.utf8;
        ansi += last.ansi;
    }
    if (tables_ == nullptr) {
        return {};  // nothing but ASCII was fed
    }
    // Folders of Chinese text are what the program is for: where both readings are about
    // as likely, the code page's is the one to bet on.
    ansi -= kAnsiPrior;
    return {ansi < utf8, std::fabs(ansi - utf8) < kCloseCall};
}

}  // namespace quorvex
