// quorvex-cli: the batch conversion without a window, for scripts and terminals, and the
// restoring of the files it converted.

#include <unistd.h>

#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <iostream>
#include <optional>
#include <set>
#include <string>

#include "base/shown_name.h"
#include "base/stream_errors.h"
#include "cli_options.h"
#include "common/stop_signals.h"
#include "locale_text.h"
#include "loss_warnings.h"
#include "output_record.h"
#include "pairs_input.h"
#include "progress_bar.h"
#include "run/batch.h"
#include "run/restore_listed.h"
#include "search/pattern_errors.h"
#include "search_pairs.h"
#include "text/code_page.h"

namespace {

using namespace quorvex;

constexpr int kFailed = 1;
constexpr int kBadUsage = 2;

void PrintRecord(std::string_view head, std::string_view path, const cli::Options& options) {
    const std::string record = cli::OutputRecord(head, path, options.null_ended);
    std::fwrite(record.data(), 1, record.size(), stdout);
    // Out at once, not when a buffer fills: a second stop signal ends the program without
    // a chance to flush, and the records of the files already done must not be lost then.
    std::fflush(stdout);
}

// Nothing when the pairs can be used; otherwise the exit code: bad usage, or a stop signal
// that came while the pairs were awaited on standard input.
std::optional<int> CollectPairs(const cli::Options& options, SearchPairs& pairs) {
    try {
        pairs = cli::CollectPairs(options, [] { return CaughtStopSignal() != 0; });
        return std::nullopt;
    } catch (const cli::EBadPairs& error) {
        std::cerr << "quorvex-cli: " << ShownName(error.what()) << "\n" << cli::kUsage << "\n";
        return kBadUsage;
    } catch (const cli::EPairsInputStopped&) {
        const int signal = CaughtStopSignal();
        std::cerr << "quorvex-cli: stopped by " << StopSignalName(signal)
                  << " while reading the pairs\n";
        return StopSignalExitCode(signal);
    }
}

// Nothing when the texts can be used, compiled once for the whole run where they are
// patterns; otherwise the exit code of bad usage, before any file is touched.
std::optional<int> CompileTexts(const cli::Options& options, ConversionSettings& settings) {
    settings.match = options.match;
    try {
        settings = WithPatterns(std::move(settings));
        return std::nullopt;
    } catch (const EPatternError& error) {
        std::cerr << "quorvex-cli: " << ShownName(error.what()) << "\n";
        return kBadUsage;
    }
}

const char* DoneVerb(const cli::Options& options) {
    if (options.dry_run || options.diff || options.search) {
        return "examined";
    }
    return options.restore ? "restored" : "converted";
}

// The run ended at a stop signal: the file at work then is left as it was. The records of
// the files before it are out already; this says what happened and how far it got. Where a
// folder was walked, how many files the listed paths stand for is not known.
int ReportStop(const cli::Options& options, std::size_t done, bool walked) {
    const int signal = CaughtStopSignal();
    std::cerr << "quorvex-cli: stopped by " << StopSignalName(signal) << ": " << done;
    if (!walked) {
        std::cerr << " of " << options.files.size();
    }
    std::cerr << " files " << DoneVerb(options) << "\n";
    return StopSignalExitCode(signal);
}

// "1 replacement", "40 replacements".
std::string Counted(std::uint64_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// What every run's observer does: keeps the progress bar going, counts the files done and
// stops the run at a stop signal.
class PrintingObserver : public RunObserver {
  public:
    explicit PrintingObserver(const cli::Options& options)
        : options_(options), progress_(options.files.size()) {}

    void FileStarted(std::size_t, const RunFile& file) override {
        path_ = file.path;
        walked_ = walked_ || file.walked;
        progress_.FileStarted(file.listed, file.path);
    }
    bool StopWanted() override { return CaughtStopSignal() != 0; }
    // Each warning once, however many walks meet it.
    void Warning(const std::string& message) override {
        if (warned_.insert(message).second) {
            progress_.Print(
                [&] { std::cerr << "quorvex-cli: warning: " << ShownName(message) << "\n"; });
        }
    }

    std::size_t Done() const { return done_; }
    bool Walked() const { return walked_; }
    cli::ProgressBar& Progress() { return progress_; }
    // Once the run is over, on standard error.
    virtual void PrintSummary() const {}

  protected:
    const cli::Options& options_;
    cli::ProgressBar progress_;
    std::string path_;  // of the file at work
    std::size_t done_ = 0;
    bool walked_ = false;
    std::set<std::string> warned_;
};

// Prints restored<TAB>path (would-restore in a dry run) for each file put back.
class RestorePrinter final : public PrintingObserver {
  public:
    using PrintingObserver::PrintingObserver;

    void FileDone(std::size_t, const FileReport&) override {
        ++done_;
        progress_.Print(
            [&] { PrintRecord(options_.dry_run ? "would-restore" : "restored", path_, options_); });
    }
};

// Prints a record for each file as it is done, keeps the progress bar going, and stops the
// run at a stop signal.
class RecordPrinter final : public PrintingObserver {
  public:
    RecordPrinter(const cli::Options& options, const CodePage& ansi)
        : PrintingObserver(options), ansi_(ansi) {}

    void BinarySkipped(const RunFile& file) override {
        ++binary_;
        walked_ = true;
        if (options_.dry_run) {
            progress_.Print([&] { PrintRecord("binary\t0\t0", file.path, options_); });
        }
    }
    void FileDone(std::size_t, const FileReport& report) override {
        const std::string& path = path_;
        ++done_;
        replacements_ += report.replacements;
        lost_ += cli::LostCount(report);
        if (!report.written) {
            ++unchanged_;
            return;
        }
        progress_.Print([&] {
            if (options_.dry_run) {
                PrintRecord(cli::KindField(report) + "\t" + std::to_string(report.replacements) +
                                "\t" + std::to_string(cli::LostCount(report)),
                            path, options_);
                return;
            }
            for (const std::string& warning : cli::LossWarnings(path, report, ansi_)) {
                std::cerr << ShownName(warning) << "\n";
            }
            PrintRecord("OK", path, options_);
        });
    }
    // With --keep-going: told as the failures of a run that stops are told, and counted.
    void FileFailed(std::size_t, const RunFile&, const std::exception& error) override {
        ++failed_;
        progress_.Print([&] {
            // The records before the message, as they came.
            std::fflush(stdout);
            std::cerr << ShownName(ErrorBoxText(error.what())) << "\n";
        });
    }
    bool KeepsGoing() const override { return options_.keep_going; }

    std::size_t Failed() const { return failed_; }

    // After a run that went on past failures, what all its files came to; after a run that
    // walked a folder, what became of the files it found.
    void PrintSummary() const override {
        if (options_.keep_going) {
            std::cerr << "quorvex-cli: " << done_ - unchanged_ << " converted, " << unchanged_
                      << " unchanged, " << failed_ << " failed, "
                      << Counted(replacements_, "replacement", "replacements") << ", "
                      << Counted(lost_, "character", "characters") << " lost";
            if (walked_) {
                std::cerr << ", " << binary_ << " skipped as binary";
            }
            std::cerr << "\n";
            return;
        }
        if (!walked_) {
            return;
        }
        std::cerr << "quorvex-cli: " << done_ - unchanged_ << " files "
                  << (options_.dry_run ? "examined" : "converted") << ", " << unchanged_
                  << " left unchanged, " << binary_ << " skipped as binary\n";
    }

  private:
    const CodePage& ansi_;
    std::size_t unchanged_ = 0;
    std::size_t binary_ = 0;
    std::size_t failed_ = 0;
    std::uint64_t replacements_ = 0;
    std::uint64_t lost_ = 0;
};

// Prints nothing per file: the diff goes to standard output as it is made.
class DiffPrinter final : public PrintingObserver {
  public:
    using PrintingObserver::PrintingObserver;

    void FileDone(std::size_t, const FileReport&) override { ++done_; }
    void Write(std::string_view text) {
        if (!to_terminal_) {
            // Nowhere near the progress bar: it goes into the output's buffer as it is.
            std::fwrite(text.data(), 1, text.size(), stdout);
            return;
        }
        progress_.Print([&] { std::fwrite(text.data(), 1, text.size(), stdout); });
    }

  private:
    const bool to_terminal_ = isatty(STDOUT_FILENO) != 0;
};

// Colour for a terminal that shows it, unless NO_COLOR asks for none.
bool WantsColor(cli::Options::Color color) {
    if (color != cli::Options::Color::Auto) {
        return color == cli::Options::Color::Always;
    }
    const char* term = std::getenv("TERM");
    const char* no_color = std::getenv("NO_COLOR");
    return isatty(STDOUT_FILENO) != 0 && (no_color == nullptr || no_color[0] == '\0') &&
           (term == nullptr || std::string_view(term) != "dumb");
}

// Runs `run` and ends as the run did: 0, 1 after an error, or the code of a stop signal.
int RunToEnd(const cli::Options& options, PrintingObserver& printer,
             const std::function<void()>& run) {
    cli::ProgressBar& progress = printer.Progress();
    try {
        run();
    } catch (const EConversionStopped&) {
        progress.Stop();
        return ReportStop(options, printer.Done(), printer.Walked());
    } catch (const std::exception& error) {
        progress.Stop();
        std::fflush(stdout);
        std::cerr << ShownName(ErrorBoxText(error.what())) << "\n";
        return kFailed;
    }
    // A signal after the last file's last piece found nothing left to stop, but the caller
    // asked for a stop and learns from the exit code that it was seen.
    if (CaughtStopSignal() != 0) {
        progress.Stop();
        return ReportStop(options, printer.Done(), printer.Walked());
    }
    progress.Stop();
    printer.PrintSummary();
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::cerr << "quorvex-cli: cannot write to standard output\n";
        return kFailed;
    }
    return 0;
}

int Convert(const cli::Options& options, const CodePage& ansi) {
    ConversionSettings settings;
    settings.format = options.format;
    settings.unmarked = options.assume_ansi   ? UnmarkedText::AssumeAnsi
                        : options.assume_utf8 ? UnmarkedText::AssumeUtf8
                                              : UnmarkedText::Detect;
    settings.strict = options.strict;
    if (const std::optional<int> refused = CollectPairs(options, settings.texts)) {
        return *refused;
    }
    if (const std::optional<int> refused = CompileTexts(options, settings)) {
        return *refused;
    }
    if (options.diff) {
        // A diff is written in many small parts; into a file or a pipe they go in large
        // writes.
        static char output_buffer[1 << 20];
        if (isatty(STDOUT_FILENO) == 0) {
            std::setvbuf(stdout, output_buffer, _IOFBF, sizeof output_buffer);
        }
        DiffPrinter printer(options);
        DiffOptions diff;
        diff.style.color = WantsColor(options.color);
        diff.style.escape_controls = isatty(STDOUT_FILENO) != 0;
        return RunToEnd(options, printer, [&] {
            DiffListed(
                options.files, options.walk, settings, ansi, diff,
                [&printer](std::string_view text) { printer.Write(text); }, printer);
        });
    }
    RecordPrinter printer(options, ansi);
    const int code = RunToEnd(options, printer, [&] {
        if (options.dry_run) {
            PreviewListed(options.files, options.walk, settings, ansi, printer);
        } else {
            FixedSteps steps(settings, ansi);
            const unsigned threads = options.threads > 0 ? options.threads : DefaultThreads();
            ConvertListed(options.files, options.walk, steps, printer, threads);
        }
    });
    return code == 0 && printer.Failed() > 0 ? kFailed : code;
}

// --search: the lines found (or with -l the files' paths) on standard output as they come;
// a file that cannot be read on standard error, and the search goes on.
class SearchPrinter final : public PrintingObserver {
  public:
    SearchPrinter(const cli::Options& options, bool color)
        : PrintingObserver(options), color_(color) {}

    void FileDone(std::size_t, const FileReport& report) override {
        ++done_;
        if (report.replacements == 0) {
            return;
        }
        found_ = true;
        if (options_.files_with_matches) {
            Write(Path(path_) + (options_.null_ended ? '\0' : '\n'));
        }
    }
    void Line(const RunFile& file, const FoundLine& line) {
        found_ = true;
        if (options_.files_with_matches) {
            return;
        }
        std::string out = Path(file.path);
        out += options_.null_ended ? '\0' : ':';
        out += std::to_string(line.number);
        out += ':';
        std::size_t from = 0;
        for (const TextRange& range : line.occurrences) {
            out += ShownLine(line.text.substr(from, range.begin - from));
            if (color_) {
                out += kMarkStart;
            }
            out += ShownLine(line.text.substr(range.begin, range.end - range.begin));
            if (color_) {
                out += kMarkEnd;
            }
            from = range.end;
        }
        out += ShownLine(line.text.substr(from));
        out += '\n';
        Write(out);
    }
    void Failed(const std::exception& error) {
        failed_ = true;
        progress_.Print([&] {
            // The lines before the message, as they came.
            std::fflush(stdout);
            std::cerr << ShownName(ErrorBoxText(error.what())) << "\n";
        });
    }

    bool Found() const { return found_; }
    bool AnyFailed() const { return failed_; }

  private:
    static constexpr std::string_view kMarkStart = "\x1b[1;31m";
    static constexpr std::string_view kMarkEnd = "\x1b[0m";

    // Escaped as a record's path is, or as it is where records end with NUL.
    std::string Path(const std::string& path) const {
        return options_.null_ended ? path : ShownName(path, true);
    }
    void Write(std::string_view text) {
        if (!to_terminal_) {
            std::fwrite(text.data(), 1, text.size(), stdout);
            return;
        }
        progress_.Print([&] { std::fwrite(text.data(), 1, text.size(), stdout); });
    }

    const bool color_;
    const bool to_terminal_ = isatty(STDOUT_FILENO) != 0;
    bool found_ = false;
    bool failed_ = false;
};

// As grep ends: 0 when something was found, 1 when nothing was, 2 after any error, the
// code of a stop signal after a stop.
int Search(const cli::Options& options, const CodePage& ansi) {
    constexpr int kNothingFound = 1;
    constexpr int kSearchError = 2;
    ConversionSettings settings;
    settings.unmarked = options.assume_ansi   ? UnmarkedText::AssumeAnsi
                        : options.assume_utf8 ? UnmarkedText::AssumeUtf8
                                              : UnmarkedText::Detect;
    if (const std::optional<int> refused = CollectPairs(options, settings.texts)) {
        return *refused;
    }
    if (const std::optional<int> refused = CompileTexts(options, settings)) {
        return *refused;
    }
    static char output_buffer[1 << 20];
    if (isatty(STDOUT_FILENO) == 0) {
        std::setvbuf(stdout, output_buffer, _IOFBF, sizeof output_buffer);
    }
    SearchPrinter printer(options, WantsColor(options.color));
    SearchOptions search;
    search.first_only = options.files_with_matches;
    const FoundInFile found = [&printer](const RunFile& file, const FoundLine& line) {
        printer.Line(file, line);
    };
    const SearchFailure failed = [&printer](const RunFile&, const std::exception& error) {
        printer.Failed(error);
    };
    const int code = RunToEnd(options, printer, [&] {
        SearchListed(options.files, options.walk, settings, ansi, search, found, failed, printer,
                     options.threads > 0 ? options.threads : DefaultThreads());
    });
    if (code == kFailed) {
        return kSearchError;
    }
    if (code != 0 || printer.AnyFailed()) {
        return code != 0 ? code : kSearchError;
    }
    return printer.Found() ? 0 : kNothingFound;
}

int Restore(const cli::Options& options) {
    RestorePrinter printer(options);
    return RunToEnd(options, printer, [&] {
        RestoreListed(options.files, options.walk, printer,
                      options.dry_run ? Restoring::LookOnly : Restoring::PutBack);
    });
}

}  // namespace

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    // A file grown past the size limit would otherwise kill the program without a word;
    // ignored, the write fails and the file is reported like any that cannot be written.
    std::signal(SIGXFSZ, SIG_IGN);
    CatchStopSignals();
    int exit_code = 0;
    std::optional<cli::Options> options = cli::ParseCommandLine(argc, argv, exit_code);
    if (!options) {
        return exit_code;
    }
    try {
        const CodePage ansi = options->codepage.empty() ? CodePage::FromEnvironment()
                                                        : CodePage::Open(options->codepage);
        if (options->files.empty()) {
            std::cerr << "请导入文件\n";
            return kBadUsage;
        }
        if (options->search) {
            return Search(*options, ansi);
        }
        return options->restore ? Restore(*options) : Convert(*options, ansi);
    } catch (const std::exception& error) {
        std::cerr << ShownName(ErrorBoxText(error.what())) << "\n";
        return kFailed;
    }
}
