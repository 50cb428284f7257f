#pragma once

#include <QString>
#include <string_view>

#include "text/code_page.h"

// How a path, kept as the bytes the system names it by, reads on screen: as UTF-8 when it
// is valid UTF-8, otherwise decoded from the ANSI code page (names from Windows archives
// are often GBK), and where neither fits, as UTF-8 with replacement characters.
QString PathText(std::string_view path, const quorvex::CodePage& ansi);
