// libFuzzer target: patterns streamed in pieces against the same content in one piece, and,
// where the content is text, against PCRE2's own global substitution of the whole decoded
// text. Layout of the input: a byte choosing the pattern and the encoding, a byte setting
// the piece size, then the content.

#include <pcre2.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "icu_reference.h"
#include "search/pattern_errors.h"
#include "search/pattern_set.h"
#include "search/replace.h"
#include "text/code_page.h"
#include "text/encoding.h"
#include "text/transcode.h"

namespace {

using namespace quorvex;

// Both strings are UTF-8 and zero-terminated: PatternSet gets them as UTF-16, while WholeText
// hands the same bytes straight to PCRE2.
struct Case {
    const char* pattern;
    const char* replacement;
};
// The order matters to saved inputs, because the first byte selects by position and by count:
// adding or moving an entry makes old inputs run other cases.
constexpr Case kCases[] = {
    {"的(\\p{Han})", "之$1"}, {"x*", "-"},      {"(a|ab)(c|bcd)(d*)", "[$1|$2|$3]"},
    {"^\\s+|\\s+$", ""},      {"(?<=a)b", "X"}, {"\\bfoo\\b", "bar"},
    {"a\\nb", "<$0>"},        {"[^a]", "<$0>"}, {".", "<$0>"},
    {"(\\w)\\1", "\\U$1"},    {"$", ";"},       {"(?m)^", ">"},
};
constexpr std::size_t kCaseCount = sizeof kCases / sizeof kCases[0];

std::u16string Utf16(std::string_view utf8) {
    return Utf16FromUtf8(utf8);
}

// Each case is compiled on first use and kept for the life of the process, so later inputs pay
// only for matching and the returned reference stays valid.
const std::shared_ptr<const PatternSet>& Patterns(std::size_t index) {
    static std::shared_ptr<const PatternSet> compiled[kCaseCount];
    if (!compiled[index]) {
        MatchOptions options;
        options.regex = true;
        compiled[index] = std::make_shared<const PatternSet>(
            SearchPairs{{Utf16(kCases[index].pattern), Utf16(kCases[index].replacement)}}, options);
    }
    return compiled[index];
}

// Runs one fresh replacer over the content, so no state carries over between the pieced and the
// whole run. Empty content gets no Feed, only Finish.
std::optional<std::string> Replaced(const std::shared_ptr<const PatternSet>& patterns,
                                    const Encoding& encoding, const std::string& content,
                                    std::size_t piece) {
    std::unique_ptr<ContentReplacer> replacer = ReplaceInContent(encoding, patterns);
    std::string out;
    try {
        // A piece of 0 would never advance; substr shortens the last piece to what is left.
        for (std::size_t at = 0; at < content.size(); at += piece) {
            replacer->Feed(std::string_view(content).substr(at, piece), out);
        }
        replacer->Finish(out);
    } catch (const EPatternFailure&) {
        return std::nullopt;  // a limit: where it is met may depend on the pieces
    }
    return out;
}

std::string WholeText(const Case& c, const std::string& text) {
    int error = 0;
    PCRE2_SIZE offset = 0;
    pcre2_compile_context* context = pcre2_compile_context_create(nullptr);
    // The newline rule is fixed into the pattern at compile time, so it must be set first. CR, LF
    // and CRLF then end lines for ^, $ and the dot.
    pcre2_set_newline(context, PCRE2_NEWLINE_ANYCRLF);
    pcre2_code* code =
        pcre2_compile(reinterpret_cast<PCRE2_SPTR>(c.pattern), PCRE2_ZERO_TERMINATED,
                      PCRE2_UTF | PCRE2_UCP | PCRE2_MULTILINE, &error, &offset, context);
    pcre2_compile_context_free(context);
    // An output that does not fit makes the substitution fail and so abort. The greatest growth
    // comes from cases like "<$0>", where one byte becomes three; the 64 leaves room for empty
    // text and the closing zero.
    std::string out(text.size() * 12 + 64, '\0');
    PCRE2_SIZE size = out.size();
    // EXTENDED is what gives \U in a replacement its meaning. size goes in as the capacity and
    // comes back as the length without the closing zero.
    const int result = pcre2_substitute(
        code, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), 0,
        PCRE2_SUBSTITUTE_GLOBAL | PCRE2_SUBSTITUTE_EXTENDED | PCRE2_SUBSTITUTE_UNSET_EMPTY, nullptr,
        nullptr, reinterpret_cast<PCRE2_SPTR>(c.replacement), PCRE2_ZERO_TERMINATED,
        reinterpret_cast<PCRE2_UCHAR*>(out.data()), &size);
    pcre2_code_free(code);
    if (result < 0) {
        std::abort();
    }
    out.resize(size);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) {
        return 0;
    }
    static const CodePage gbk = CodePage::Open("936");
    const Encoding encodings[] = {Encoding::Utf8(), Encoding::Ansi(gbk), Encoding::Utf16LE()};
    const std::size_t index = data[0] % kCaseCount;
    // With 12 cases, a first byte of 29 gives case 29 % 12 = 5, the \bfoo\b one, and encoding 29 /
    // 12 % 3 = 2, UTF-16LE.
    const Encoding& encoding = encodings[(data[0] / kCaseCount) % 3];
    // Ranges from 1 to 17, so pieces can cut through a multi-byte character or a UTF-16 unit.
    const std::size_t piece = data[1] % 17 + 1;
    const std::string content(reinterpret_cast<const char*>(data + 2), size - 2);
    const std::shared_ptr<const PatternSet>& patterns = Patterns(index);

    const std::optional<std::string> streamed = Replaced(patterns, encoding, content, piece);
    // The added 1 keeps the step above zero when the content is empty.
    const std::optional<std::string> whole =
        Replaced(patterns, encoding, content, content.size() + 1);
    if (!streamed || !whole) {
        return 0;
    }
    if (*streamed != *whole) {
        std::abort();
    }
    // Text without bytes that are no text and without a NUL (where matching stops): PCRE2's
    // own substitution of the whole text, encoded back, is the result.
    const std::string converter =
        encoding.BytesForm() == Encoding::Form::Utf8 ? "UTF-8" : encoding.IcuName();
    const std::optional<std::u16string> decoded = DecodeExactly(content, converter);
    if (!decoded || decoded->find(u'\0') != std::u16string::npos) {
        return 0;
    }
    const std::string text = Utf8FromUtf16(*decoded);
    const StrictEncoding expected = EncodeExactly(Utf16(WholeText(kCases[index], text)), converter);
    // A result the encoding cannot fully express, as an upper-cased letter may be, has no exact
    // bytes to compare.
    if (expected.complete && expected.bytes != *streamed) {
        std::abort();
    }
    return 0;
}
