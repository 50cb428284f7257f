#pragma once

#include <QString>
#include <cstdint>

#include "pump/file_report.h"

// What the files of a run came to, for the box at its end.
struct RunTally {
    std::uint64_t converted = 0;
    std::uint64_t unchanged = 0;
    std::uint64_t failed = 0;
    std::uint64_t replacements = 0;
    std::uint64_t lost_characters = 0;
    std::uint64_t files_with_losses = 0;

    void Count(const quorvex::FileReport& report);
};

// Characters the export could not keep: those the code page lacks, and byte sequences that
// were no text (each became one replacement character).
std::uint64_t LostCharacters(const quorvex::FileReport& report);

// The lines after "已转换替换完毕": "已转换 12 个文件，无需修改 3 个，失败 2 个" and
// "替换 40 处，丢失 5 个字符（2 个文件）".
QString TallyText(const RunTally& tally);

// A converted row's tooltip: "替换 2 处", the reading taken in a close call, and what the
// export lost ("丢失 2 个字符，第一个在第 3 行：U+1F600 😀").
QString ReportTip(const quorvex::FileReport& report);
