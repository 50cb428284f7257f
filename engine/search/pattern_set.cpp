/*
 * Turns each search text and its replacement into a compiled PCRE2 pattern and gathers a run's
 * patterns in one set. Literal texts are escaped first, so both kinds take the same route:
 * compile, wrap for whole words if asked, then build the replacement, which for a regex is parsed
 * against the compiled code. A text that cannot be used throws, so a set exists only when all its
 * patterns do.
 */
#include "search/pattern_set.h"

#include <algorithm>

#include "search/pattern_errors.h"
#include "text/transcode.h"

namespace quorvex {
namespace {

// \C would match one byte of a longer UTF-8 character, so patterns that use it are refused at
// compile time.
constexpr std::uint32_t kCompileOptions =
    PCRE2_UTF | PCRE2_UCP | PCRE2_MATCH_INVALID_UTF | PCRE2_MULTILINE | PCRE2_NEVER_BACKSLASH_C;

// Literal text as a pattern: every ASCII character but a letter, a digit or an underscore
// escaped (a backslash before such a character always stands for the character itself).
std::string EscapedLiteral(std::string_view text) {
    // Bytes from 0x80 on pass unescaped, so a character of several bytes stays whole; "a.b"
    // becomes "a\.b".
    std::string pattern;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        const bool word = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                          (c >= '0' && c <= '9') || c == '_' || byte >= 0x80;
        if (!word) {
            pattern.push_back('\\');
        }
        pattern.push_back(c);
    }
    return pattern;
}

std::string ErrorText(int code) {
    PCRE2_UCHAR message[256];
    if (pcre2_get_error_message(code, message, sizeof message) < 0) {
        return "error " + std::to_string(code);
    }
    return reinterpret_cast<const char*>(message);
}

struct CompileContext {
    CompileContext() : context(pcre2_compile_context_create(nullptr)) {
        pcre2_set_newline(context, PCRE2_NEWLINE_ANYCRLF);
    }
    ~CompileContext() { pcre2_compile_context_free(context); }
    pcre2_compile_context* context;
};

pcre2_code* Compile(const std::string& pattern, std::uint32_t options, const std::string& shown) {
    static const CompileContext context;
    int error = 0;
    PCRE2_SIZE offset = 0;
    pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                                     options, &error, &offset, context.context);
    if (code == nullptr) {
        throw EPatternError("The pattern \"" + shown + "\" does not compile at offset " +
                            std::to_string(offset) + ": " + ErrorText(error));
    }
    // Without the JIT (a system that forbids executable memory) the interpreter matches the
    // same, more slowly.
    pcre2_jit_compile(code, PCRE2_JIT_COMPLETE | PCRE2_JIT_PARTIAL_HARD);
    return code;
}

}  // namespace

Pattern::Pattern(std::string_view text, std::string_view replacement, const MatchOptions& options)
    : text_(text) {
    std::string pattern = options.regex ? std::string(text) : EscapedLiteral(text);
    std::uint32_t compile = kCompileOptions | (options.ignore_case ? PCRE2_CASELESS : 0);
    // Compiled alone first, so that an error's offset is in the text as typed.
    code_ = Compile(pattern, compile, text_);
    // Wrapping "a|b" gives (?<!\w)(?:a|b)(?!\w): without the group each assertion would bind to
    // one alternative only, and a capturing group would shift the numbers the replacement uses.
    // The compile of the bare text also rejects "a)(b", which the wrapping would turn into a valid
    // pattern.
    if (options.whole_word) {
        pcre2_code_free(code_);
        code_ = nullptr;
        code_ = Compile("(?<!\\w)(?:" + pattern + ")(?!\\w)", compile, text_);
    }
    // A constructor that throws never has its destructor run, so the code must be freed here.
    try {
        replacement_ = options.regex ? ReplacementTemplate::Parse(replacement, code_)
                                     : ReplacementTemplate::Plain(std::string(replacement));
    } catch (...) {
        pcre2_code_free(code_);
        throw;
    }
    // PCRE2 reports 3 for "(?<=abc)d" and 0 for "d", which the floor raises to 1.
    std::uint32_t look_behind = 0;
    pcre2_pattern_info(code_, PCRE2_INFO_MAXLOOKBEHIND, &look_behind);
    look_behind_ = std::max<std::uint32_t>(look_behind, 1);
}

Pattern::~Pattern() {
    pcre2_code_free(code_);
}

// Plain texts keep their rule where several start at one place: the longest wins.
PatternSet::PatternSet(const SearchPairs& given, const MatchOptions& options) {
    SearchPairs pairs = given;
    if (!options.regex) {
        // Stable, so texts of equal length keep the order given: "cat", "dog" and "category"
        // become "category", "cat", "dog".
        std::stable_sort(pairs.begin(), pairs.end(),
                         [](const SearchTexts& a, const SearchTexts& b) {
                             return a.find.size() > b.find.size();
                         });
    }
    for (const SearchTexts& texts : pairs) {
        // patterns_ may thus be shorter than the pairs, and its indexes need not be theirs.
        if (texts.find.empty()) {
            continue;
        }
        patterns_.push_back(std::make_unique<Pattern>(Utf8FromUtf16(texts.find),
                                                      Utf8FromUtf16(texts.replacement), options));
        look_behind_ = std::max(look_behind_, patterns_.back()->LookBehind());
    }
}

std::shared_ptr<const PatternSet> CompilePatterns(const SearchPairs& pairs,
                                                  const MatchOptions& options) {
    if (options.OnBytes()) {
        return nullptr;
    }
    return std::make_shared<const PatternSet>(pairs, options);
}

}  // namespace quorvex
