#pragma once

#include <pcre2.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quorvex {

// What takes a pattern match's place, in UTF-8: plain text, or a template in the syntax of
// PCRE2's extended substitution: $0 to $99 and ${n} for a group by number, $name and
// ${name} by name, $$ for a dollar; \n \t \r \\ \$ \x{hh...} for characters; \U and \L
// change the case of everything after them up to \E, \u and \l of the next character. An
// unset group stands for nothing.
class ReplacementTemplate {
  public:
    static ReplacementTemplate Plain(std::string text);
    // Throws EPatternError for a group `code` does not have or a backslash it does not know.
    static ReplacementTemplate Parse(std::string_view text, const pcre2_code* code);

    // Appends the replacement of the match `ovector` describes in `subject` (`pairs` offset
    // pairs, unset groups as PCRE2_UNSET).
    void Expand(std::string_view subject, const PCRE2_SIZE* ovector, std::uint32_t pairs,
                std::string& out) const;

    // Text without groups or case changes: the same for every match.
    bool IsPlain() const { return plain_; }
    // For a plain template.
    const std::string& PlainText() const { return pieces_.front().text; }

  private:
    enum class Step : std::uint8_t { Text, Group, Upper, Lower, UpperNext, LowerNext, EndCase };
    struct Piece {
        Step step = Step::Text;
        std::string text;         // Step::Text
        std::uint32_t group = 0;  // Step::Group
    };
    class Parser;

    std::vector<Piece> pieces_;
    bool plain_ = true;
    bool cased_ = false;
};

}  // namespace quorvex
