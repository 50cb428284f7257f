#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/byte_buffer.h"
#include "text/encoding.h"

namespace quorvex {

// What a conversion could not keep, in characters (code points). Each character is counted
// once, under the first loss it met: an undecodable sequence that became U+FFFD counts as
// undecodable, also where the target then has no U+FFFD and writes "?".
struct ConversionLosses {
    std::uint64_t substituted = 0;  // no equivalent in the code page: written as "?" (or,
                                    // for a default-ignorable character, left out, as ICU's
                                    // substitution does)
    std::uint64_t best_fit = 0;     // written as the code page's best-fit mapping
    std::uint64_t undecodable = 0;  // bytes the source does not define: written as U+FFFD

    // The characters the target code page has no equivalent for.
    std::uint64_t Unrepresentable() const { return substituted + best_fit; }

    ConversionLosses& operator+=(const ConversionLosses& other);
    bool operator==(const ConversionLosses&) const = default;
};

// The first character an export could not keep: where it begins in the converted output,
// and what it was (U+FFFD for bytes that were no text in the source's encoding).
struct FirstLoss {
    std::uint64_t offset = 0;
    char32_t character = 0;
    bool undecodable = false;
};

// Converts content handed over in pieces of any size, with the tables of the code page; the
// output for any split of the content equals that for the content in one piece, and that
// equals what ICU's converter gives with U+FFFD for undecodable bytes and "?" or best fit
// for characters the code page lacks. A character cut by the end of a piece is held back
// and finished by the next.
class ChunkConverter {
  public:
    // How runs of ASCII are copied: with the processor's vector instructions where the
    // build has them, or byte by byte (the same result; tests run both).
    enum class Kernel : std::uint8_t { Best, Scalar };

    // From content in `from` into `to`, which is a code page or UTF-8 (content is never
    // exported as UTF-16). A code page on either side must outlive the converter.
    ChunkConverter(const Encoding& from, const Encoding& to, Kernel kernel = Kernel::Best);
    ~ChunkConverter();
    ChunkConverter(ChunkConverter&&) noexcept;
    ChunkConverter& operator=(ChunkConverter&&) noexcept;

    // Appends the conversion of `chunk` to `out`. With `last`, a character cut off at the
    // end of the content is written as the whole-content conversion writes it.
    void Convert(std::string_view chunk, bool last, std::string& out);
    // The same, written straight into the buffer's room.
    void Convert(std::string_view chunk, bool last, ByteBuffer& out);

    const ConversionLosses& losses() const;
    // Set once the first loss is met; the same for any split of the content.
    const std::optional<FirstLoss>& first_loss() const;

  private:
    struct State;
    template <class Out>
    void ConvertInto(std::string_view chunk, bool last, Out& out);
    std::unique_ptr<State> state_;
};

}  // namespace quorvex
