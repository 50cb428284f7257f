#include "cli_options.h"

#include <CLI/CLI.hpp>
#include <iostream>

namespace quorvex::cli {
namespace {

ExportFormat ExportFormatNamed(const std::string& checked_name) {
    std::string name = CLI::detail::to_lower(checked_name);
    if (name == "ansi" || name == "gbk") {
        return ExportFormat::Ansi;
    }
    return name == "utf8" ? ExportFormat::Utf8 : ExportFormat::Keep;
}

}  // namespace

std::optional<Options> ParseCommandLine(int argc, char** argv, int& exit_code) {
    Options options;
    CLI::App app{
        "Replaces a text in a batch of files in place; each old file is kept as "
        "FILE.bak.",
        "quorvex-cli"};
    app.set_version_flag("--version", "1.0.0.0");
    app.add_option("--find", options.find, "Text to search for (case-sensitive)");
    app.add_option("--replace", options.replace, "Text to put in its place");
    std::string format_name = "keep";
    app.add_option("--export", format_name,
                   "Encoding to write: the file's own (keep), the ANSI code page (ansi, also "
                   "gbk) or UTF-8 (utf8)")
        ->check(CLI::IsMember({"keep", "ansi", "gbk", "utf8"}, CLI::ignore_case))
        ->type_name("FORMAT")
        ->capture_default_str();
    app.add_flag("--dry-run", options.dry_run,
                 "Print each file's encoding (ansi, utf8, utf8-bom or utf16le), the number of "
                 "replacements and the number of characters the export could not keep; "
                 "change nothing");
    app.add_flag("--assume-ansi", options.assume_ansi,
                 "Read every file without a byte-order mark as the ANSI code page, even when it "
                 "is valid UTF-8");
    app.add_flag("-z,--null", options.null_ended,
                 "End each output record with a NUL instead of a newline and write paths as "
                 "they are (without -z a newline, tab or backslash in a path is written as "
                 "\\n, \\t or \\\\)");
    app.add_option("files", options.files, "Files to convert, in this order");
    app.footer(
        "A file without a byte-order mark is read as UTF-8 when all of it is valid UTF-8 "
        "with at least one non-ASCII byte, and as the ANSI code page otherwise.\n"
        "The ANSI code page is 936 (GBK) unless QUORVEX_CODEPAGE names another.\n");

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& help) {
        exit_code = app.exit(help);
        return std::nullopt;
    } catch (const CLI::CallForVersion& version) {
        exit_code = app.exit(version);
        return std::nullopt;
    } catch (const CLI::ParseError& error) {
        std::cerr << "quorvex-cli: " << error.what() << "\n" << kUsage << "\n";
        exit_code = 2;
        return std::nullopt;
    }
    options.format = ExportFormatNamed(format_name);
    return options;
}

}  // namespace quorvex::cli
