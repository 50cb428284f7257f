#pragma once

#include <array>
#include <string>
#include <string_view>

namespace quorvex {

// lead[b] is true when byte b starts a double-byte character of the code page.
using LeadByteSet = std::array<bool, 256>;

// The code page that stands for the system's ANSI code page: the one 8-bit text is
// converted from and to. Linux has no such setting of its own, so it is 936 (GBK) unless
// QUORVEX_CODEPAGE names another.
class CodePage {
  public:
    // Takes a Windows code page number ("936", "1252") or an ICU converter name ("Big5").
    // Throws EEncodingError when no such code page exists or it is not ASCII-based.
    static CodePage Open(std::string_view name);
    // The code page named by QUORVEX_CODEPAGE, or 936 when it is unset or empty.
    static CodePage FromEnvironment();

    // The ICU converter name, for opening converters.
    const std::string& ConverterName() const { return converter_name_; }
    // How messages name it: "code page 936", or the name it was opened by.
    const std::string& Label() const { return label_; }
    // Empty for single-byte code pages.
    const LeadByteSet& LeadBytes() const { return lead_bytes_; }
    bool HasLeadBytes() const { return has_lead_bytes_; }

  private:
    std::string converter_name_;
    std::string label_;
    LeadByteSet lead_bytes_{};
    bool has_lead_bytes_ = false;
};

inline constexpr std::string_view kCodePageVariable = "QUORVEX_CODEPAGE";
inline constexpr std::string_view kDefaultCodePage = "936";

}  // namespace quorvex
