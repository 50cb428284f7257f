// quorvex-cli: the batch conversion without a window, for scripts and terminals.

#include <clocale>
#include <csignal>
#include <cstdio>
#include <exception>
#include <iostream>
#include <string>

#include "batch.h"
#include "cli_options.h"
#include "code_page.h"
#include "locale_text.h"
#include "loss_warnings.h"
#include "output_record.h"
#include "progress_bar.h"
#include "stream_errors.h"

namespace {

using namespace quorvex;

// Exit status when the code page cannot be opened, a conversion throws or standard output cannot
// be written.
constexpr int kFailed = 1;
constexpr int kBadUsage = 2;

// The record is written by its length, so a NUL byte in it does not cut it short. The result of
// fwrite is not looked at here; Run checks the stream once, at its end.
void PrintRecord(std::string_view head, std::string_view path, const cli::Options& options) {
    const std::string record = cli::OutputRecord(head, path, options.null_ended);
    std::fwrite(record.data(), 1, record.size(), stdout);
}

// Both texts are decoded before either is stored, so a false return leaves `texts` as it was.
bool DecodeTexts(const cli::Options& options, SearchTexts& texts) {
    auto find = cli::DecodeLocaleText(options.find);
    auto replacement = cli::DecodeLocaleText(options.replace);
    if (!find || !replacement) {
        std::cerr << "quorvex-cli: --find and --replace must be text in the locale's encoding\n"
                  << cli::kUsage << "\n";
        return false;
    }
    texts = {std::move(*find), std::move(*replacement)};
    return true;
}

// Returns the program's exit code. Texts that cannot be decoded end the run before ConvertAll is
// called.
int Run(const cli::Options& options, const CodePage& ansi) {
    ConversionSettings settings;
    settings.format = options.format;
    settings.unmarked = options.assume_ansi ? UnmarkedText::AssumeAnsi : UnmarkedText::Detect;
    if (!DecodeTexts(options, settings.texts)) {
        return kBadUsage;
    }
    cli::ProgressBar progress(options.files.size());
    BatchCallbacks callbacks;
    // The callbacks hold references to locals of this function and are used while ConvertAll runs;
    // `index` counts within options.files.
    callbacks.file_started = [&](std::size_t index) {
        progress.FileStarted(index, options.files[index]);
    };
    callbacks.file_done = [&](std::size_t index, const FileReport& report) {
        const std::string& path = options.files[index];
        progress.Print([&] {
            if (options.dry_run) {
                // A preview's record has kind, replacements and lost count before the path, split
                // by tabs: 3 replacements and no loss give a head ending in "\t3\t0".
                PrintRecord(std::string(EncodingKindName(report.kind, report.has_mark)) + "\t" +
                                std::to_string(report.replacements) + "\t" +
                                std::to_string(cli::LostCount(report)),
                            path, options);
                return;
            }
            // Warnings go to stderr, which leaves stdout to the records a script reads.
            for (const std::string& warning : cli::LossWarnings(path, report, ansi)) {
                std::cerr << warning << "\n";
            }
            PrintRecord("OK", path, options);
        });
    };
    try {
        ConvertAll(options.files, settings, ansi, callbacks,
                   options.dry_run ? BatchMode::Preview : BatchMode::Convert);
    } catch (const std::exception& error) {
        // The bar is stopped before the message is printed, and the flush puts the records of
        // files already done ahead of it when both streams share a terminal.
        progress.Stop();
        std::fflush(stdout);
        std::cerr << ErrorBoxText(error.what()) << "\n";
        return kFailed;
    }
    // Buffered records may fail to be written as late as this flush; ferror also reports a write
    // that failed earlier in the run.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::cerr << "quorvex-cli: cannot write to standard output\n";
        return kFailed;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // A C++ program starts in the "C" locale, so the user's must be set before the arguments are
    // parsed and decoded.
    std::setlocale(LC_ALL, "");
    // A file grown past the size limit would otherwise kill the program without a word;
    // ignored, the write fails and the file is reported like any that cannot be written.
    std::signal(SIGXFSZ, SIG_IGN);
    int exit_code = 0;
    std::optional<cli::Options> options = cli::ParseCommandLine(argc, argv, exit_code);
    // With no options to run, the exit code is what ParseCommandLine left in exit_code, 0 if it
    // set nothing.
    if (!options) {
        return exit_code;
    }
    try {
        const CodePage ansi = CodePage::FromEnvironment();
        if (options->files.empty()) {
            std::cerr << "请导入文件\n";
            return kBadUsage;
        }
        return Run(*options, ansi);
    } catch (const std::exception& error) {
        std::cerr << ErrorBoxText(error.what()) << "\n";
        return kFailed;
    }
}
