// libFuzzer target: well-formed UTF-8 survives the trip through UTF-16LE and UTF-16BE and
// back, and the ANSI code page's own text (GBK's, GB18030's) survives the trip through UTF-8
// and back; and any content, in any direction and handed over in pieces of the sizes the
// input names, converts as ICU's converter converts it whole.
//
// Input: byte 0 picks the direction and the code page (936, 932, 54936), and with its top bit
// UTF-16 content is UTF-16BE; bytes 1 and 2 the two piece sizes the content is cut into by
// turns; the rest is the content.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "icu_reference.h"
#include "text/chunk_converter.h"
#include "text/code_page.h"
#include "text/transcode.h"
#include "whole_content.h"

namespace {

using quorvex::Encoding;
using quorvex::EncodingKind;

struct Direction {
    EncodingKind from;
    EncodingKind to;
    const char* from_name;  // null: the code page
    const char* to_name;
};

constexpr Direction kDirections[] = {
    {quorvex::ekAnsi, quorvex::ekUtf8, nullptr, "UTF-8"},
    {quorvex::ekUtf8, quorvex::ekAnsi, "UTF-8", nullptr},
    {quorvex::ekUtf16LE, quorvex::ekUtf8, "UTF-16LE", "UTF-8"},
    {quorvex::ekUtf16LE, quorvex::ekAnsi, "UTF-16LE", nullptr},
};

void CheckRoundTrips(const std::string& bytes, const quorvex::CodePage& page) {
    const Encoding ansi = Encoding::Ansi(page);
    if (quorvex::DecodeExactly(bytes, "UTF-8")) {
        for (const Encoding& utf16 : {Encoding::Utf16LE(), Encoding::Utf16BE()}) {
            const std::string units = quorvex::IcuConvert(bytes, "UTF-8", utf16.IcuName());
            if (quorvex::testing::ConvertContent(units, utf16, Encoding::Utf8()) != bytes) {
                std::abort();
            }
        }
    }
    if (quorvex::DecodeExactly(bytes, page.ConverterName())) {
        const std::string utf8 = quorvex::testing::ConvertContent(bytes, ansi, Encoding::Utf8());
        if (quorvex::testing::ConvertContent(utf8, Encoding::Utf8(), ansi) != bytes) {
            std::abort();
        }
    }
}

void CheckPiecesAgainstIcu(const std::uint8_t* data, std::size_t size) {
    static const quorvex::CodePage kPages[] = {quorvex::CodePage::Open("936"),
                                               quorvex::CodePage::Open("932"),
                                               quorvex::CodePage::Open("54936")};
    if (size < 3) {
        return;
    }
    Direction direction = kDirections[data[0] % std::size(kDirections)];
    if (direction.from == quorvex::ekUtf16LE && (data[0] & 0x80) != 0) {
        direction.from = quorvex::ekUtf16BE;
        direction.from_name = "UTF-16BE";
    }
    const quorvex::CodePage& page = kPages[data[0] / std::size(kDirections) % std::size(kPages)];
    const std::size_t piece_sizes[2] = {data[1] % 8 + 1u, data[2] + 1u};
    const std::string_view content(reinterpret_cast<const char*>(data + 3), size - 3);

    const std::string from = direction.from_name ? direction.from_name : page.ConverterName();
    const std::string to = direction.to_name ? direction.to_name : page.ConverterName();
    const std::string expected = quorvex::IcuConvert(content, from, to);

    const Encoding from_encoding = Encoding::Of(direction.from, page);
    const Encoding to_encoding = Encoding::Of(direction.to, page);
    // Odd inputs copy ASCII byte by byte, so the fuzzer reaches both kernels.
    const auto kernel = size % 2 == 0 ? quorvex::ChunkConverter::Kernel::Best
                                      : quorvex::ChunkConverter::Kernel::Scalar;
    quorvex::ChunkConverter converter(from_encoding, to_encoding, kernel);
    std::string out;
    std::string_view rest = content;
    for (int turn = 0; !rest.empty(); turn ^= 1) {
        const std::string_view piece = rest.substr(0, piece_sizes[turn]);
        rest.remove_prefix(piece.size());
        converter.Convert(piece, false, out);
    }
    converter.Convert({}, true, out);
    quorvex::ConversionLosses whole_losses;
    if (out != expected ||
        quorvex::testing::ConvertContent(content, from_encoding, to_encoding, &whole_losses) !=
            expected ||
        !(whole_losses == converter.losses())) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const quorvex::CodePage kGbk = quorvex::CodePage::Open("936");
    static const quorvex::CodePage kGb18030 = quorvex::CodePage::Open("54936");
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    CheckRoundTrips(bytes, kGbk);
    CheckRoundTrips(bytes, kGb18030);
    CheckPiecesAgainstIcu(data, size);
    return 0;
}
