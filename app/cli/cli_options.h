#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "search/match_options.h"
#include "text/encoding.h"
#include "walk/walk.h"

namespace quorvex::cli {

struct Options {
    std::vector<std::string> finds;     // in the locale's encoding, in order
    std::vector<std::string> replaces;  // in the locale's encoding, in order
    std::string pairs_file;             // UTF-8 pairs, after those above
    MatchOptions match;                 // --regex, -i, -w
    ExportFormat format = ExportFormat::Keep;
    // --codepage as a Windows code page number ("936", "54936"); empty: QUORVEX_CODEPAGE's
    // or 936.
    std::string codepage;
    bool dry_run = false;
    bool diff = false;  // print what would change, as a unified diff, instead of converting
    // Print the lines that hold the texts to find instead of converting; write nothing.
    bool search = false;
    bool files_with_matches = false;  // -l: with --search, the files' paths alone
    enum class Color : std::uint8_t { Auto, Always, Never } color = Color::Auto;
    bool restore = false;  // put each file's backup back instead of converting
    bool assume_ansi = false;
    bool assume_utf8 = false;
    bool strict = false;
    bool keep_going = false;         // a failing file is reported and the run goes on
    bool null_ended = false;         // -z: records end with NUL, paths unescaped
    WalkOptions walk;                // how listed folders are walked
    unsigned threads = 0;            // files prepared at once; 0: one for each core
    std::vector<std::string> files;  // path bytes as given
};

inline constexpr const char* kUsage =
    "Usage: quorvex-cli [--find TEXT [--replace TEXT]]... [--pairs FILE] "
    "[--export FORMAT] [--codepage CP] [--dry-run | --diff [--color auto|always|never]] "
    "[--regex] [-i] [-w] [--strict] [--keep-going] [--assume-ansi | --assume-utf8] [-z] "
    "[--hidden] "
    "[--no-ignore] [-g GLOB]... [-j N] [--] FILE|FOLDER...\n"
    "       quorvex-cli --search [-l] [--find TEXT]... [--pairs FILE] [--regex] [-i] [-w] "
    "[--codepage CP] "
    "[--color auto|always|never] [--assume-ansi | --assume-utf8] [-z] [--hidden] [--no-ignore] "
    "[-g GLOB]... [-j N] [--] FILE|FOLDER...\n"
    "       quorvex-cli --restore [--dry-run] [-z] [--hidden] [--no-ignore] [-g GLOB]... [--] "
    "FILE|FOLDER...";

// The code pages --codepage takes, by number or name, as the numbers they stand for.
std::optional<std::string> CodePageNumberNamed(const std::string& name);
// For messages: every number and name --codepage takes.
extern const char* const kCodePageNames;

// Parses the command line. On --help or --version prints and sets `exit_code` to 0; on
// bad usage prints the reason and the usage line to standard error and sets it to 2.
std::optional<Options> ParseCommandLine(int argc, char** argv, int& exit_code);

}  // namespace quorvex::cli
