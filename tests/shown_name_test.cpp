#include "base/shown_name.h"

#include <gtest/gtest.h>

#include <string>

namespace quorvex {
namespace {

struct ShownCase {
    std::string name;
    std::string shown;
    std::string record;  // with backslashes escaped
};

// Names that would drive a terminal, next to names that must come out as they are.
TEST(ShownName, EscapesWhatCouldDriveATerminalAndNothingElse) {
    const ShownCase cases[] = {
        {"plain.txt", "plain.txt", "plain.txt"},
        {"\xE4\xB8\xAD\xE6\x96\x87.txt", "\xE4\xB8\xAD\xE6\x96\x87.txt",
         "\xE4\xB8\xAD\xE6\x96\x87.txt"},  // 中文 in UTF-8
        {"\xD6\xD0\xCE\xC4.txt", "\xD6\xD0\xCE\xC4.txt", "\xD6\xD0\xCE\xC4.txt"},  // in GBK
        {"a\x1b]0;title\x07.txt", "a\\x1b]0;title\\x07.txt", "a\\x1b]0;title\\x07.txt"},
        {"fake\rOK\n", "fake\\x0dOK\\n", "fake\\x0dOK\\n"},
        {"tab\there", "tab\\there", "tab\\there"},
        {"del\x7f", "del\\x7f", "del\\x7f"},
        {"back\\slash", "back\\slash", "back\\\\slash"},
        {"txt.\xE2\x80\xAE"
         "exe",
         "txt.\\u202eexe", "txt.\\u202eexe"},  // right-to-left override
        {"\xE2\x81\xA6x\xE2\x81\xA9", "\\u2066x\\u2069", "\\u2066x\\u2069"},
        {"\xE2\x80\x8E\xE2\x80\x8F\xD8\x9C", "\\u200e\\u200f\\u061c", "\\u200e\\u200f\\u061c"},
        {"c1\xC2\x9B"
         "2J",
         "c1\\u009b2J", "c1\\u009b2J"},  // CSI as a C1 control
        {"\xE2\x80\x94\xE2\x80\x9C", "\xE2\x80\x94\xE2\x80\x9C",
         "\xE2\x80\x94\xE2\x80\x9C"},  // em dash and a quote: no formatting characters
        {"cut\xE2\x80", "cut\xE2\x80", "cut\xE2\x80"},
        {"\xC2", "\xC2", "\xC2"},
    };
    for (const ShownCase& c : cases) {
        EXPECT_EQ(ShownName(c.name), c.shown) << c.name;
        EXPECT_EQ(ShownName(c.name, true), c.record) << c.name;
    }
}

TEST(ShownLine, KeepsTabsAndEscapesTheRest) {
    EXPECT_EQ(ShownLine("a\tb\x1b[2Jc\xE2\x80\xAE"
                        "d\\"),
              "a\tb\\x1b[2Jc\\u202ed\\");
}

}  // namespace
}  // namespace quorvex
