// Writes the folder-tree benchmark: a source tree as users have one, with files in the ANSI
// code page (GBK) and in UTF-8, a few holding the search text, some binary, a .git folder
// and an ignored build/ folder, both also holding the search text.
//   quorvex-make-tree FOLDER FIND [FILES [FOLDERS]]   (20000 files in 400 folders by default)
// FIND is put into 1 % of the tree's text files, in each file's own encoding.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "corpus.h"
#include "text/chunk_converter.h"
#include "text/code_page.h"

namespace {

namespace fs = std::filesystem;
using quorvex::Encoding;

void Write(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string Encoded(const std::string& utf8, const Encoding& encoding) {
    std::string bytes;
    quorvex::ChunkConverter(Encoding::Utf8(), encoding).Convert(utf8, true, bytes);
    return bytes;
}

// About 4 KiB of text, a line of which holds `find` when given.
std::string SourceText(const std::string& sample, std::size_t size, const std::string& find,
                       std::size_t start) {
    std::string text = "// " + std::to_string(start) + "\n";
    text.append(sample, start % (sample.size() - size), size);
    text.resize(text.rfind('\n') + 1);
    if (!find.empty()) {
        text.insert(text.find('\n', text.size() / 2) + 1, "    调用" + find + "();\n");
    }
    return text;
}

std::string BinaryBytes(std::mt19937& random, std::size_t size) {
    std::string bytes(size, '\0');
    for (char& byte : bytes) {
        byte = static_cast<char>(random() % 4 == 0 ? 0 : random() & 0xFF);
    }
    return bytes;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: quorvex-make-tree FOLDER FIND [FILES [FOLDERS]]\n");
        return 2;
    }
    const fs::path root = argv[1];
    const std::string find = argv[2];
    const int files = argc > 3 ? std::atoi(argv[3]) : 20000;
    const int folders = argc > 4 ? std::atoi(argv[4]) : 400;
    const quorvex::CodePage gbk = quorvex::CodePage::Open("936");
    const std::string sample = quorvex::bench::RepeatedSample(1 << 20, Encoding::Utf8());
    const Encoding encodings[] = {Encoding::Ansi(gbk), Encoding::Utf8()};
    std::mt19937 random(20261217);

    fs::create_directories(root);
    Write(root / ".gitignore", "build/\n*.o\n");
    for (int i = 0; i < files; ++i) {
        const int folder = i % folders;
        const fs::path dir = root / "src" / ("g" + std::to_string(folder / 20)) /
                             ("m" + std::to_string(folder % 20));
        fs::create_directories(dir);
        const std::string name = "f" + std::to_string(i / folders);
        if (i % 20 == 7) {  // 5 % binary
            Write(dir / (name + ".dat"), BinaryBytes(random, 2048 + random() % 4096));
            continue;
        }
        const Encoding& encoding = encodings[i % 2];
        const bool holds = i % 100 == 3;  // 1 %
        const std::size_t size = 1024 + random() % 6144;
        Write(dir / (name + (i % 3 == 0 ? ".h" : ".c")),
              Encoded(SourceText(sample, size, holds ? find : "", random()), encoding));
    }
    // What a walk must leave alone, though it holds the text.
    fs::create_directories(root / "build");
    for (int i = 0; i < files / 20; ++i) {
        Write(root / "build" / ("gen" + std::to_string(i) + ".c"),
              Encoded(SourceText(sample, 2048, find, random()), encodings[i % 2]));
    }
    fs::create_directories(root / ".git");
    Write(root / ".git" / "NOTES", Encoded(SourceText(sample, 2048, find, 0), Encoding::Utf8()));
    return 0;
}
