/*
 * Turns a glob into a flat list of tokens and matches texts against that list. The constructor
 * runs Compile, which hands bracket expressions to CompileClass, and then FindShape, which picks a
 * plain comparison where the tokens allow one. A malformed pattern sets the shape to Nothing
 * during Compile; FindShape must leave that alone, since the tokens pushed before the fault are
 * still in the list. Matches answers from the shape where it can and falls back to Simulate for
 * the rest.
 */
#include "walk/glob_match.h"

#include <cctype>
#include <cstring>

namespace quorvex {
namespace {

using ByteSet = std::bitset<256>;

// Adds the class's bytes to those already in `set`, so "[[:digit:]a-f]" collects both. False for
// an unknown name, which makes the whole pattern match nothing.
bool AddNamedClass(std::string_view name, ByteSet& set) {
    static const struct {
        const char* name;
        int (*test)(int);
    } kClasses[] = {
        {"alnum", isalnum}, {"alpha", isalpha}, {"blank", isblank}, {"cntrl", iscntrl},
        {"digit", isdigit}, {"graph", isgraph}, {"lower", islower}, {"print", isprint},
        {"punct", ispunct}, {"space", isspace}, {"upper", isupper}, {"xdigit", isxdigit},
    };
    for (const auto& named : kClasses) {
        if (name == named.name) {
            // The C locale's classes, as git's own (sane_ctype) are: ASCII only.
            for (int byte = 0; byte < 128; ++byte) {
                if (named.test(byte)) {
                    set.set(static_cast<std::size_t>(byte));
                }
            }
            return true;
        }
    }
    return false;
}

// The byte at `at`, a backslash taking the next one literally; false at the end.
bool TakeByte(std::string_view pattern, std::size_t& at, unsigned char& byte) {
    // Stepping over the backslash comes before the bounds check, so a backslash that is the
    // pattern's last byte ends up as false and not as a read past the end.
    if (at < pattern.size() && pattern[at] == '\\') {
        ++at;
    }
    if (at >= pattern.size()) {
        return false;
    }
    byte = static_cast<unsigned char>(pattern[at++]);
    return true;
}

}  // namespace

GlobMatcher::GlobMatcher(std::string_view pattern, Read read) {
    Compile(pattern, read);
    FindShape();
}

bool GlobMatcher::CompileClass(std::string_view pattern, std::size_t& at) {
    ByteSet set;
    bool negated = false;
    if (at < pattern.size() && (pattern[at] == '!' || pattern[at] == '^')) {
        negated = true;
        ++at;
    }
    // A "]" closes the expression only from the second member on: "[]a]" holds "]" and "a", while
    // "[]" runs off the end and is malformed.
    for (bool first = true;; first = false) {
        if (at >= pattern.size()) {
            return false;
        }
        if (pattern[at] == ']' && !first) {
            ++at;
            break;
        }
        if (pattern.substr(at, 2) == "[:") {
            // git takes "[:" as a class's name only up to the first "]"; where that "]" has
            // no ":" before it, the "[" is a member like any other.
            const std::size_t end = pattern.find(']', at + 2);
            if (end == std::string_view::npos) {
                return false;
            }
            // For "[:alpha:]" with `at` at 0, `end` is 8 and the name is the 8 - 0 - 3 = 5 bytes
            // from index 2. The first test keeps the ":" of "[:" from also serving as the closing
            // one: in "[[:]" both "[" and ":" are plain members.
            if (end > at + 2 && pattern[end - 1] == ':') {
                if (!AddNamedClass(pattern.substr(at + 2, end - at - 3), set)) {
                    return false;
                }
                at = end + 1;
                continue;
            }
        }
        unsigned char low = 0;
        if (!TakeByte(pattern, at, low)) {
            return false;
        }
        unsigned char high = low;
        // A "-" right before the closing "]" is no range but a member, taken on the next turn:
        // "[a-]" holds "a" and "-".
        if (at + 1 < pattern.size() && pattern[at] == '-' && pattern[at + 1] != ']') {
            ++at;
            if (!TakeByte(pattern, at, high)) {
                return false;
            }
        }
        set.set(low);  // git takes a range's start in even where the range is reversed
        // The counter is wider than a byte, so that a range ending at 255 ends the loop where an
        // unsigned char would wrap round to 0.
        for (unsigned byte = low; byte <= high; ++byte) {
            set.set(byte);
        }
    }
    if (negated) {
        set.flip();
    }
    // Has to come after the flip: "[!a]" would otherwise take in "/" and match across folders.
    set.reset('/');
    classes_.push_back(set);
    tokens_.push_back({Kind::Class, 0, static_cast<std::uint16_t>(classes_.size() - 1)});
    return true;
}

void GlobMatcher::Compile(std::string_view pattern, Read read) {
    const std::size_t literal_end =
        read == Read::PathRule ? pattern.find_first_of("*?[\\") : std::string_view::npos;
    for (std::size_t at = 0; at < pattern.size();) {
        const char symbol = pattern[at];
        if (symbol == '*') {
            const std::size_t first = at;
            while (at < pattern.size() && pattern[at] == '*') {
                ++at;
            }
            const bool double_star = at - first >= 2;
            const bool after_slash =
                first == 0 || pattern[first - 1] == '/' || first == literal_end;
            // The whole run of stars has been consumed by now, so "***" is treated as "**" is.
            // Reaching the pattern's end is tested first because the branches after it look at
            // what follows the run.
            if (double_star && after_slash && at == pattern.size()) {
                tokens_.push_back({Kind::AnyPath});
            } else if (double_star && after_slash && pattern[at] == '/') {
                // Simulate's step from FoldersStart reaches two tokens ahead, so these two must
                // stay next to each other and in this order.
                tokens_.push_back({Kind::FoldersStart});
                tokens_.push_back({Kind::FoldersBody});
                ++at;  // the "/" ends the folders
            } else if (double_star && after_slash && pattern.substr(at, 2) == "\\/") {
                // git reads "**\/" as a "**" before a "/" but without the "/**/" that may be
                // no folder at all: any run of bytes, then the "/".
                tokens_.push_back({Kind::AnyPath});
            } else {
                tokens_.push_back({Kind::Star});
            }
        } else if (symbol == '?') {
            tokens_.push_back({Kind::AnyByte});
            ++at;
        } else if (symbol == '[') {
            ++at;
            if (!CompileClass(pattern, at)) {
                shape_ = Shape::Nothing;
                return;
            }
        } else {
            unsigned char byte = 0;
            if (!TakeByte(pattern, at, byte)) {
                shape_ = Shape::Nothing;
                return;
            }
            tokens_.push_back({Kind::Byte, byte});
        }
    }
}

// Picks Literal when every token is a plain byte and Suffix when only a single Star stands before
// such bytes; anything else stays General. It works on tokens, not on the pattern's text, so
// escapes are already resolved: "\*.o" is the literal "*.o". An empty pattern becomes the empty
// literal, which equals only an empty text.
void GlobMatcher::FindShape() {
    if (shape_ == Shape::Nothing) {
        return;
    }
    const bool leading_star = !tokens_.empty() && tokens_.front().kind == Kind::Star;
    std::string literal;
    for (std::size_t i = leading_star ? 1 : 0; i < tokens_.size(); ++i) {
        if (tokens_[i].kind != Kind::Byte) {
            return;
        }
        literal += static_cast<char>(tokens_[i].byte);
    }
    shape_ = leading_star ? Shape::Suffix : Shape::Literal;
    literal_ = std::move(literal);
}

bool GlobMatcher::Matches(std::string_view text) const {
    switch (shape_) {
        case Shape::Nothing:
            return false;
        case Shape::Literal:
            return text == literal_;
        case Shape::Suffix:
            // What the star covers must hold no "/": "*.o" matches "b.o", but for "a/b.o" the
            // first 5 - 2 = 3 bytes, "a/b", contain one. The suffix itself may hold a "/".
            return text.size() >= literal_.size() && text.ends_with(literal_) &&
                   std::memchr(text.data(), '/', text.size() - literal_.size()) == nullptr;
        case Shape::General:
            break;
    }
    return Simulate(text);
}

bool GlobMatcher::Simulate(std::string_view text) const {
    const std::size_t accept = tokens_.size();
    std::vector<char> now(accept + 1, 0);
    std::vector<char> next(accept + 1, 0);
    // Every move without a byte goes forward, so one pass in order closes a set.
    const auto close = [&](std::vector<char>& states) {
        for (std::size_t i = 0; i < accept; ++i) {
            if (!states[i]) {
                continue;
            }
            switch (tokens_[i].kind) {
                case Kind::Star:
                case Kind::AnyPath:
                    states[i + 1] = 1;
                    break;
                // Both ways on are opened: into the folders, or past them to the token after
                // FoldersBody, for no folder at all.
                case Kind::FoldersStart:
                    states[i + 1] = 1;
                    states[i + 2] = 1;
                    break;
                default:
                    break;
            }
        }
    };
    now[0] = 1;
    close(now);
    for (const char symbol : text) {
        const auto byte = static_cast<unsigned char>(symbol);
        std::fill(next.begin(), next.end(), 0);
        bool any = false;
        for (std::size_t i = 0; i < accept; ++i) {
            if (!now[i]) {
                continue;
            }
            const Token& token = tokens_[i];
            switch (token.kind) {
                case Kind::Byte:
                    // Or-ed in, not assigned, because the state before may already have set this
                    // slot: a FoldersBody at i - 1 leaves i set on a "/", and a mismatch here must
                    // not clear its neighbour's result.
                    next[i + 1] |= token.byte == byte;
                    break;
                case Kind::AnyByte:
                    next[i + 1] |= byte != '/';
                    break;
                case Kind::Class:
                    next[i + 1] |= classes_[token.index].test(byte);
                    break;
                case Kind::Star:
                    next[i] |= byte != '/';
                    break;
                case Kind::AnyPath:
                    next[i] = 1;
                    break;
                case Kind::FoldersStart:
                    break;
                case Kind::FoldersBody:
                    // Stays on even at a "/", since the folders may go on, while the "/" also lets
                    // the next token start.
                    next[i] = 1;
                    next[i + 1] |= byte == '/';
                    break;
            }
        }
        close(next);
        for (char state : next) {
            any = any || state;
        }
        // With no state left no later byte can bring one back, so the rest of the text needn't be
        // read.
        if (!any) {
            return false;
        }
        now.swap(next);
    }
    return now[accept] != 0;
}

}  // namespace quorvex
