#pragma once

#include <bitset>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quorvex {

// A pattern of git's wildmatch syntax, matched as git matches ignore rules against a path
// (WM_PATHNAME): "?", "*" and bracket expressions ("[a-z]", "[!0-9]", "[[:alpha:]]") never
// match "/"; "**" between slashes or at either end ("**/x", "a/**/b", "a/**") matches across
// folders, any other "**" is a "*"; a backslash makes the next byte stand for itself.
// Bytes are matched as bytes. A pattern git would abort on (a bracket left open, an
// unknown class, a lone backslash at the end) matches nothing.
//
// Matching simulates every way the pattern could go at once, one byte of the text at a
// time: its time is linear in the text times the pattern's length, whatever the pattern,
// where a backtracking matcher takes exponential time on patterns such as "*a*a*a*a*b".
class GlobMatcher {
  public:
    // How a "**" right after the pattern's literal start ("a**/b") is read.
    enum class Read : std::uint8_t {
        Wildmatch,  // as any "**" not at a slash: a "*"
        // As git reads an ignore rule matched against a path: it compares the literal start
        // on its own and matches what follows as a pattern of its own, whose "**" is then at
        // its start ("a**/b" matches "ab", "a/b" and "ax/y/b").
        PathRule,
    };

    explicit GlobMatcher(std::string_view pattern, Read read = Read::Wildmatch);

    bool Matches(std::string_view text) const;

  private:
    enum class Kind : std::uint8_t {
        Byte,          // that byte
        AnyByte,       // "?": one byte but "/"
        Class,         // one byte of classes_[index] ("/" never is one)
        Star,          // "*": any run of bytes without "/"
        AnyPath,       // a trailing "**": any run of bytes
        FoldersStart,  // "**/": enters FoldersBody or skips it
        FoldersBody,   // any run of bytes ending in "/"
    };
    struct Token {
        Kind kind;
        unsigned char byte = 0;
        std::uint16_t index = 0;
    };
    // What most ignore rules are, matched without the simulation.
    enum class Shape : std::uint8_t { General, Literal, Suffix, Nothing };

    void Compile(std::string_view pattern, Read read);
    // Parses the bracket expression starting after the "[" at `at`; false when malformed.
    bool CompileClass(std::string_view pattern, std::size_t& at);
    void FindShape();
    bool Simulate(std::string_view text) const;

    std::vector<Token> tokens_;
    std::vector<std::bitset<256>> classes_;
    Shape shape_ = Shape::General;
    std::string literal_;  // for Literal and Suffix
};

}  // namespace quorvex
