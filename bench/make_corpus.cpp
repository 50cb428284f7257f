// Writes the benchmark file: the sample Chinese text repeated to a size, in a code page.
//   quorvex-make-corpus OUTPUT MIB [CODEPAGE]   (CODEPAGE: a number such as 936, the
//   default, or "utf8")

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "corpus.h"
#include "text/code_page.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: quorvex-make-corpus OUTPUT MIB [CODEPAGE]\n");
        return 2;
    }
    const std::size_t mib = std::strtoul(argv[2], nullptr, 10);
    const std::string name = argc > 3 ? argv[3] : "936";
    const quorvex::CodePage page = quorvex::CodePage::Open(name == "utf8" ? "936" : name);
    const quorvex::Encoding encoding =
        name == "utf8" ? quorvex::Encoding::Utf8() : quorvex::Encoding::Ansi(page);
    const std::string text = quorvex::bench::RepeatedSample(mib << 20, encoding);
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    return out ? 0 : 1;
}
