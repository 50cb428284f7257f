// libFuzzer target: a file's diff on arbitrary content. The hunks' headers must count the
// lines under them and come in order, and the diff must not depend on the sizes the file is
// read and replaced in, nor on whether its hunks are shown on workers. Layout of the input: a byte
// choosing the byte-order mark and the export format (its top bit makes a UTF-16 file UTF-16BE, so
// that the corpus's inputs, which have it clear, keep their meaning), the piece and chunk sizes,
// the lengths of two search texts and their replacements, then the texts (each byte one character:
// a line break, 中, or a to d) and the content, taken as it is.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "diff/file_diff.h"
#include "test_files.h"

namespace {

std::u16string TextOf(std::string_view bytes) {
    std::u16string text;
    for (const char byte : bytes) {
        const auto value = static_cast<unsigned char>(byte);
        text += value % 8 == 0   ? u'\n'
                : value % 8 == 1 ? u'中'
                                 : static_cast<char16_t>(u'a' + value % 4);
    }
    return text;
}

// `part`: when not 0, the hunks are shown on workers in parts of about that size.
std::string Diff(const std::string& path, const quorvex::ConversionSettings& settings,
                 const quorvex::CodePage& ansi, std::size_t piece, std::size_t chunk,
                 std::size_t part = 0) {
    std::string out;
    quorvex::DiffOptions options;
    options.piece_size = piece;
    options.replaced_chunk_size = chunk;
    options.threads = part > 0 ? 3 : 1;
    options.parallel_from = 0;
    options.part_size = part;
    quorvex::DiffFile(path, settings, ansi, options,
                      [&out](std::string_view text) { out += text; });
    return out;
}

// The headers' counts against the lines under them, and the hunks' order.
void CheckHunks(const std::string& diff) {
    std::size_t at = 0;
    std::uint64_t old_end = 0;
    bool first = true;
    while (at < diff.size()) {
        const std::size_t end = diff.find('\n', at);
        std::string_view line(diff.data() + at,
                              (end == std::string::npos ? diff.size() : end) - at);
        at = end == std::string::npos ? diff.size() : end + 1;
        if (!line.starts_with("@@ ")) {
            continue;
        }
        unsigned long long old_first, old_lines, new_first, new_lines;
        if (std::sscanf(std::string(line).c_str(), "@@ -%llu,%llu +%llu,%llu @@", &old_first,
                        &old_lines, &new_first, &new_lines) != 4) {
            std::abort();
        }
        const std::uint64_t begin = old_lines > 0 ? old_first - 1 : old_first;
        if (!first && begin < old_end) {
            std::abort();  // hunks overlap or come out of order
        }
        first = false;
        old_end = begin + old_lines;
        while (at < diff.size() && (old_lines > 0 || new_lines > 0)) {
            const char mark = diff[at];
            at = diff.find('\n', at) + 1;
            if (mark == '\\') {
                continue;
            }
            const bool old_side = mark == ' ' || mark == '-';
            const bool new_side = mark == ' ' || mark == '+';
            if ((!old_side && !new_side) || (old_side && old_lines == 0) ||
                (new_side && new_lines == 0)) {
                std::abort();  // a line the header did not count
            }
            old_lines -= old_side ? 1 : 0;
            new_lines -= new_side ? 1 : 0;
        }
        if (old_lines > 0 || new_lines > 0 ||
            (at < diff.size() && diff[at] != '@' && diff[at] != '\\')) {
            std::abort();  // fewer lines than the header counted, or more
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 7) {
        return 0;
    }
    static const quorvex::CodePage kGbk = quorvex::CodePage::Open("936");
    static const std::string kPath = [] {
        char name[] = "/tmp/quorvex-diff-fuzz.XXXXXX";
        const int fd = mkstemp(name);
        close(fd);
        return std::string(name);
    }();
    const bool big_endian = (data[0] & 0x80) != 0;
    const char* marks[] = {"", "\xEF\xBB\xBF", big_endian ? "\xFE\xFF" : "\xFF\xFE"};
    const unsigned choice = data[0] & 0x7F;
    const std::string mark = marks[choice % 3];
    quorvex::ConversionSettings settings;
    settings.format = static_cast<quorvex::ExportFormat>((choice / 3) % 3);
    const std::size_t piece = 1 + data[1] % 16;
    const std::size_t chunk = 1 + data[2] % 16;
    std::size_t lengths[4] = {1 + data[3] % 4u, data[4] % 4u, 1 + data[5] % 4u, data[6] % 4u};
    std::string_view rest(reinterpret_cast<const char*>(data + 7), size - 7);
    std::u16string texts[4];
    for (int i = 0; i < 4; ++i) {
        if (rest.size() < lengths[i]) {
            return 0;
        }
        texts[i] = TextOf(rest.substr(0, lengths[i]));
        rest.remove_prefix(lengths[i]);
    }
    settings.texts = {{texts[0], texts[1]}};
    if (texts[2] != texts[0]) {
        settings.texts.push_back({texts[2], texts[3]});
    }
    quorvex::testing::WriteFileBytes(kPath, mark + std::string(rest));
    const std::string whole =
        Diff(kPath, settings, kGbk, quorvex::kPieceSize, quorvex::kReplacedChunkSize);
    CheckHunks(whole);
    if (Diff(kPath, settings, kGbk, piece, chunk) != whole) {
        std::abort();  // the diff depends on how the file was cut
    }
    if (Diff(kPath, settings, kGbk, piece, chunk, 1 + (data[1] ^ data[2]) % 64u) != whole) {
        std::abort();  // the hunks shown on workers differ
    }
    return 0;
}
