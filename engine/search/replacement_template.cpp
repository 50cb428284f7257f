/*
 * Compiles a replacement text once into a list of pieces (literal text, group references, case
 * switches) and then expands that list for each match. The parser reads the text from left to
 * right and checks group references against the compiled pattern, so mistakes surface before any
 * match is expanded. Expansion walks the pieces in order, takes group text from the subject
 * through the match's offsets, and carries the case state from piece to piece. It changes nothing
 * in the template, so one template serves any number of matches.
 */
#include "search/replacement_template.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cstdlib>

#include "search/pattern_errors.h"

namespace quorvex {
namespace {

bool IsNameCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Appends nothing for a value UTF-8 cannot hold, such as a surrogate: U8_APPEND then sets the flag
// instead of writing bytes.
void AppendCodePoint(char32_t code_point, std::string& out) {
    char bytes[U8_MAX_LENGTH];
    std::int32_t length = 0;
    UBool failed = false;
    U8_APPEND(bytes, length, U8_MAX_LENGTH, code_point, failed);
    if (!failed) {
        out.append(bytes, static_cast<std::size_t>(length));
    }
}

}  // namespace

// Serves one parse: Pieces() moves its result out, and both the text and the pattern code are only
// referred to, so they must outlive it. `at_` is the next unread byte; each handler starts just
// past the character that selected it and leaves `at_` just past its whole construct.
class ReplacementTemplate::Parser {
  public:
    Parser(std::string_view text, const pcre2_code* code) : text_(text), code_(code) {
        // The count leaves out group 0, the whole match, so the valid numbers run from 0 to
        // `groups_` inclusive.
        pcre2_pattern_info(code, PCRE2_INFO_CAPTURECOUNT, &groups_);
    }

    std::vector<Piece> Pieces() {
        while (at_ < text_.size()) {
            const char c = text_[at_++];
            if (c == '$') {
                Dollar();
            } else if (c == '\\') {
                Backslash();
            } else {
                // Copying byte by byte keeps UTF-8 intact, since neither $ nor a backslash can
                // occur inside a multi-byte sequence.
                Text().push_back(c);
            }
        }
        return std::move(pieces_);
    }

  private:
    // Extends the last piece if it is text, so neighbouring literals merge: a$$b becomes the
    // single piece "a$b". Parse relies on this when it takes one text piece to mean a plain
    // template.
    std::string& Text() {
        if (pieces_.empty() || pieces_.back().step != Step::Text) {
            pieces_.push_back({Step::Text, {}, 0});
        }
        return pieces_.back().text;
    }

    [[noreturn]] void Fail(const std::string& what) const {
        throw EPatternError("The replacement \"" + std::string(text_) + "\" " + what);
    }

    void Dollar() {
        if (at_ < text_.size() && text_[at_] == '$') {
            ++at_;
            Text().push_back('$');
            return;
        }
        const bool braced = at_ < text_.size() && text_[at_] == '{';
        if (braced) {
            ++at_;
        }
        // A number is digits only; a name may hold digits after its first character.
        const bool number = at_ < text_.size() && IsDigit(text_[at_]);
        std::size_t end = at_;
        // Takes the longest run, so $12 is group 12, while ${1}2 is group 1 followed by a literal
        // 2. In $1a the run stops at the letter, which becomes text; in ${1a} the missing brace
        // after the 1 makes it fail.
        while (end < text_.size() && (number ? IsDigit(text_[end]) : IsNameCharacter(text_[end]))) {
            ++end;
        }
        const std::string name(text_.substr(at_, end - at_));
        if (name.empty() || (braced && (end >= text_.size() || text_[end] != '}'))) {
            Fail("has a $ that names no group (write $$ for a dollar)");
        }
        at_ = braced ? end + 1 : end;
        pieces_.push_back({Step::Group, {}, Group(name)});
    }

    std::uint32_t Group(const std::string& name) const {
        if (IsDigit(name.front())) {
            // A number too large for strtoul comes back as ULONG_MAX, which exceeds the group
            // count and is refused like any other missing group.
            const unsigned long number = std::strtoul(name.c_str(), nullptr, 10);
            if (number > groups_) {
                Fail("names group " + name + ", which the pattern does not have");
            }
            return static_cast<std::uint32_t>(number);
        }
        const int number =
            pcre2_substring_number_from_name(code_, reinterpret_cast<PCRE2_SPTR>(name.c_str()));
        if (number < 0) {
            Fail("names group \"" + name + "\", which the pattern does not have");
        }
        return static_cast<std::uint32_t>(number);
    }

    void Backslash() {
        if (at_ >= text_.size()) {
            Fail("ends with a lone backslash (write \\\\ for one)");
        }
        const char c = text_[at_++];
        switch (c) {
            case 'n':
                Text().push_back('\n');
                return;
            case 't':
                Text().push_back('\t');
                return;
            case 'r':
                Text().push_back('\r');
                return;
            case 'U':
                pieces_.push_back({Step::Upper, {}, 0});
                return;
            case 'L':
                pieces_.push_back({Step::Lower, {}, 0});
                return;
            case 'u':
                pieces_.push_back({Step::UpperNext, {}, 0});
                return;
            case 'l':
                pieces_.push_back({Step::LowerNext, {}, 0});
                return;
            case 'E':
                pieces_.push_back({Step::EndCase, {}, 0});
                return;
            case 'x':
                Hex();
                return;
            default:
                break;
        }
        // Unknown letters, digits and the underscore are refused, so \1 throws, while punctuation
        // stands for itself. Of an escaped multi-byte character only the first byte is handled
        // here; Pieces() copies the rest as ordinary text.
        if (IsNameCharacter(c)) {
            Fail(std::string("has \\") + c + ", which stands for nothing here");
        }
        Text().push_back(c);
    }

    // Starts at the opening brace. For \x{e9} the digits are "e9", the code point is U+00E9, and
    // the bytes C3 A9 join the current text piece.
    void Hex() {
        const std::size_t close = text_.find('}', at_);
        if (at_ >= text_.size() || text_[at_] != '{' || close == std::string_view::npos ||
            close == at_ + 1) {
            Fail("has a \\x that is not of the form \\x{hex}");
        }
        const std::string digits(text_.substr(at_ + 1, close - at_ - 1));
        char* end = nullptr;
        const unsigned long code_point = std::strtoul(digits.c_str(), &end, 16);
        if (*end != '\0' || code_point > 0x10FFFF ||
            (code_point >= 0xD800 && code_point <= 0xDFFF)) {
            Fail("has \\x{" + digits + "}, which is no character");
        }
        at_ = close + 1;
        AppendCodePoint(static_cast<char32_t>(code_point), Text());
    }

    std::string_view text_;
    const pcre2_code* code_;
    std::uint32_t groups_ = 0;
    std::size_t at_ = 0;
    std::vector<Piece> pieces_;
};

// The text is taken literally, $ and backslashes included; the member defaults already mark it as
// plain and without case changes.
ReplacementTemplate ReplacementTemplate::Plain(std::string text) {
    ReplacementTemplate made;
    made.pieces_.push_back({Step::Text, std::move(text), 0});
    return made;
}

ReplacementTemplate ReplacementTemplate::Parse(std::string_view text, const pcre2_code* code) {
    ReplacementTemplate made;
    made.pieces_ = Parser(text, code).Pieces();
    made.plain_ = made.pieces_.empty() ||
                  (made.pieces_.size() == 1 && made.pieces_.front().step == Step::Text);
    // PlainText() reads the first piece, so even an empty template needs one.
    if (made.pieces_.empty()) {
        made.pieces_.push_back({Step::Text, {}, 0});
    }
    for (const Piece& piece : made.pieces_) {
        made.cased_ = made.cased_ || (piece.step != Step::Text && piece.step != Step::Group);
    }
    return made;
}

namespace {

enum class Case : std::uint8_t { Keep, Upper, Lower };

// As PCRE2's substitution changes case: a letter not yet in the case wanted becomes its
// other case, which for a titlecase letter (U+01C5) is its lowercase; anything else, a
// letter number such as U+2171 among them, stays as it is.
UChar32 InCase(UChar32 c, Case wanted) {
    switch (static_cast<UCharCategory>(u_charType(c))) {
        case U_UPPERCASE_LETTER:
            return wanted == Case::Upper ? c : u_tolower(c);
        case U_LOWERCASE_LETTER:
            // ICU's single-character mapping has no uppercase for ß, which therefore stays as it
            // is.
            return wanted == Case::Lower ? c : u_toupper(c);
        case U_TITLECASE_LETTER:
            return u_tolower(c);
        default:
            return c;
    }
}

// Appends text in the case asked for: `next` for its first character, `mode` for the rest.
void AppendCased(std::string_view text, Case mode, Case& next, std::string& out) {
    std::int32_t at = 0;
    const auto length = static_cast<std::int32_t>(text.size());
    while (at < length) {
        UChar32 c = 0;
        const std::int32_t start = at;
        U8_NEXT(text.data(), at, length, c);
        const Case wanted = next != Case::Keep ? next : mode;
        next = Case::Keep;
        // U8_NEXT gives a negative value for malformed bytes, which are copied unchanged.
        if (c < 0 || wanted == Case::Keep) {
            out.append(
                text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(at - start)));
            continue;
        }
        AppendCodePoint(static_cast<char32_t>(InCase(c, wanted)), out);
    }
}

}  // namespace

void ReplacementTemplate::Expand(std::string_view subject, const PCRE2_SIZE* ovector,
                                 std::uint32_t pairs, std::string& out) const {
    Case mode = Case::Keep;
    Case next = Case::Keep;
    for (const Piece& piece : pieces_) {
        std::string_view text = piece.text;
        switch (piece.step) {
            case Step::Text:
                break;
            case Step::Group: {
                text = {};
                // A group at or beyond `pairs` has no offsets to read, so it counts as unset and
                // yields empty text. With offsets 0, 7, 4, 7 in "foo bar", group 1 begins at 4,
                // has length 3 and gives "bar".
                if (piece.group < pairs && ovector[2 * piece.group] != PCRE2_UNSET) {
                    const PCRE2_SIZE begin = ovector[2 * piece.group];
                    text = subject.substr(begin, ovector[2 * piece.group + 1] - begin);
                }
                break;
            }
            // Case steps produce no text: `continue` moves on to the next piece and skips the
            // append below.
            case Step::Upper:
                mode = Case::Upper;
                continue;
            case Step::Lower:
                mode = Case::Lower;
                continue;
            case Step::UpperNext:
                next = Case::Upper;
                continue;
            case Step::LowerNext:
                next = Case::Lower;
                continue;
            case Step::EndCase:
                mode = Case::Keep;
                next = Case::Keep;
                continue;
        }
        // With no case change in force the text is appended whole, without decoding its
        // characters.
        if (!cased_ || (mode == Case::Keep && next == Case::Keep)) {
            out.append(text);
        } else {
            AppendCased(text, mode, next, out);
        }
    }
}

}  // namespace quorvex
