// Writes the benchmark file: the sample Chinese text repeated to a size, in a code page.
//   quorvex-make-corpus OUTPUT MIB [ENCODING]   (ENCODING defaults to windows-936)

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "corpus.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: quorvex-make-corpus OUTPUT MIB [ENCODING]\n");
        return 2;
    }
    const std::size_t mib = std::strtoul(argv[2], nullptr, 10);
    const std::string encoding = argc > 3 ? argv[3] : "windows-936";
    const std::string text = quorvex::bench::RepeatedSample(mib << 20, encoding);
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    return out ? 0 : 1;
}
