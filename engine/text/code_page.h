#pragma once

#include <array>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "text/code_page_tables.h"

namespace quorvex {

// The code page that stands for the system's ANSI code page: the one 8-bit text is
// converted from and to. Linux has no such setting of its own, so it is 936 (GBK) unless
// QUORVEX_CODEPAGE names another. It is the one place that asks ICU what a code page is:
// its name, its lead bytes and its conversion tables. Copies share the tables.
class CodePage {
  public:
    // Takes a Windows code page number ("936", "1252") or an ICU converter name ("Big5").
    // "54936" is GB18030. Throws EEncodingError when no such code page exists or it is not
    // ASCII-based.
    static CodePage Open(std::string_view name);
    // The code page named by QUORVEX_CODEPAGE, or 936 when it is unset or empty.
    static CodePage FromEnvironment();
    // GB18030 (54936), the export that keeps every Unicode character; opened on first use
    // and kept for the program's life.
    static const CodePage& Gb18030();

    // The ICU converter name, for opening converters.
    const std::string& ConverterName() const { return converter_name_; }
    // How messages name it: "code page 936", or the name it was opened by.
    const std::string& Label() const { return label_; }
    // Empty for single-byte code pages.
    const LeadByteSet& LeadBytes() const { return lead_bytes_; }
    bool HasLeadBytes() const { return has_lead_bytes_; }
    // GB18030: besides its one- and two-byte characters, four-byte ones of a lead byte, a
    // byte 30-39, a lead byte and a byte 30-39.
    bool HasFourByteSequences() const { return four_byte_; }
    // Code page 65001: its 8-bit text is UTF-8 and is converted as such, without tables.
    bool IsUtf8() const { return is_utf8_; }

    // The decode and encode tables, built on first use (from any thread) and kept as long
    // as a copy of this code page lives. Never asked for by a run that converts nothing,
    // unless a file's bytes read both as UTF-8 and in this code page (ReadingScores).
    const CodePageTables& Tables() const;

  private:
    struct BuiltTables {
        std::once_flag once;
        std::unique_ptr<const CodePageTables> tables;
    };

    std::string converter_name_;
    std::string label_;
    LeadByteSet lead_bytes_{};
    bool has_lead_bytes_ = false;
    bool is_utf8_ = false;
    bool four_byte_ = false;
    std::shared_ptr<BuiltTables> tables_ = std::make_shared<BuiltTables>();
};

inline constexpr std::string_view kCodePageVariable = "QUORVEX_CODEPAGE";
inline constexpr std::string_view kDefaultCodePage = "936";

}  // namespace quorvex
