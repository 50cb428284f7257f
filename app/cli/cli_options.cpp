/*
 * Turns the command line into the Options value the program runs from, or into an exit code when
 * there is nothing to run. CLI11 writes most values straight into the fields of Options; the
 * export format, the code page and the colour are first taken as strings, checked while parsing,
 * and translated once parsing has succeeded. One table of code pages serves both the check and the
 * translation, so a name that passes the first cannot fail the second. Options that exclude or
 * need others refer to them by pointer, so the others must be declared earlier in the function.
 */
#include "cli_options.h"

#include <CLI/CLI.hpp>
#include <iostream>

#include "base/shown_name.h"

namespace quorvex::cli {
namespace {

// Expects a name that --export's check has let through. Nothing is refused here: whatever matches
// no branch ends as Keep, so a format added to the check but not here would be taken silently for
// "keep".
ExportFormat ExportFormatNamed(const std::string& checked_name) {
    // The check ignores case but leaves the value as it was typed, so "UTF8-BOM" arrives in
    // capitals and would fall through to Keep without this.
    const std::string name = CLI::detail::to_lower(checked_name);
    // Two names for one format. Ansi does not say which code page is meant; that travels
    // separately, in options.codepage.
    if (name == "ansi" || name == "gbk") {
        return ExportFormat::Ansi;
    }
    if (name == "utf8") {
        return ExportFormat::Utf8;
    }
    if (name == "utf8-bom") {
        return ExportFormat::Utf8Bom;
    }
    if (name == "gb18030") {
        return ExportFormat::Gb18030;
    }
    return name == "utf16le" ? ExportFormat::Utf16LE : ExportFormat::Keep;
}

// One code page the user may name. The number is the form handed on to the rest of the program,
// the name only another way to type it.
struct NamedCodePage {
    const char* number;
    const char* name;  // null: known by its number alone
};

// The ANSI code pages of Windows that are ASCII-based and matched on bytes; Windows' names
// for the four East Asian ones.
constexpr NamedCodePage kNamedCodePages[] = {
    {"936", "gbk"},    {"54936", "gb18030"}, {"950", "big5"},   {"932", "shift_jis"},
    {"949", nullptr},  {"874", nullptr},     {"1250", nullptr}, {"1251", nullptr},
    {"1252", nullptr}, {"1253", nullptr},    {"1254", nullptr}, {"1255", nullptr},
    {"1256", nullptr}, {"1257", nullptr},    {"1258", nullptr},
};

}  // namespace

// Shown in the help of --codepage and in the message for an unknown page. It is written by hand
// beside the table above, so a page added to one must be added to the other.
const char* const kCodePageNames =
    "936 (gbk), 54936 (gb18030), 950 (big5), 932 (shift_jis), 949, 874, 1250 to 1258";

// Brings either spelling to the page's number: "GBK" and "936" both give "936", "949" gives
// itself, and "437", which is not in the table, gives nothing. An empty name matches no entry
// either.
std::optional<std::string> CodePageNumberNamed(const std::string& name) {
    const std::string lower = CLI::detail::to_lower(name);
    for (const NamedCodePage& page : kNamedCodePages) {
        // The null test must come before the comparison with the name, as comparing a std::string
        // with a null pointer is undefined.
        if (lower == page.number || (page.name != nullptr && lower == page.name)) {
            return std::string(page.number);
        }
    }
    return std::nullopt;
}

// Gives the options when there is a run to do. Otherwise it has already printed what the user
// should see and set exit_code, which the caller returns as it is; on success exit_code is left
// alone.
std::optional<Options> ParseCommandLine(int argc, char** argv, int& exit_code) {
    // The app keeps references to these fields, and to the local strings below, and fills them
    // during parse(). They must all stay in place until then.
    Options options;
    CLI::App app{
        "Replaces texts in a batch of files in place; each old file is kept as "
        "FILE.bak.",
        "quorvex-cli"};
    app.set_version_flag("--version", "1.0.0.0");
    // Finds and replacements go into two separate lists, so only their rank pairs them, not how
    // they are interleaved: "--find a --find b --replace x" turns a into x and deletes b.
    // take_all() keeps every occurrence; allow_extra_args(false) gives each one a single value, so
    // that in "--find a notes.txt" the file name is not swallowed as a second text.
    CLI::Option* find =
        app.add_option("--find", options.finds,
                       "Text to search for (not empty; case-sensitive unless -i). Repeatable: all "
                       "the texts are replaced in one pass; where several start at one place the "
                       "longest wins (with --regex the first given), and replaced text is not "
                       "searched again")
            ->type_name("TEXT")
            ->take_all()
            ->allow_extra_args(false);
    CLI::Option* replace =
        app.add_option("--replace", options.replaces,
                       "Text to put in place of the --find of the same rank (the first --replace "
                       "goes with the first --find, and so on); a --find without one is deleted")
            ->type_name("TEXT")
            ->take_all()
            ->allow_extra_args(false);
    // Only the name is stored; the pairs are read later, by CollectPairs. There is no check that
    // the file exists, since "-" has to pass too.
    CLI::Option* pairs =
        app.add_option("--pairs", options.pairs_file,
                       "Read more pairs from FILE (- for standard input), after those of --find: "
                       "UTF-8, one pair a line "
                       "as FIND<TAB>REPLACE, with \\t, \\n and \\\\ for a tab, a line break "
                       "and a backslash (with --regex every backslash is kept for the pattern and "
                       "its replacement, which read those three alike); empty lines are passed "
                       "over. The texts to find must all differ")
            ->type_name("FILE");
    // This flag and the next two fill options.match and may be combined freely. They are copied
    // into the conversion settings as a whole before the patterns are compiled.
    CLI::Option* regex = app.add_flag(
        "--regex", options.match.regex,
        "Every text to find is a PCRE2 pattern (Perl syntax) matched on each file's decoded "
        "text, in every encoding, so a match is always whole characters; its replacement may "
        "hold $1, ${1}, ${name}, $0 for the match, $$ for a dollar, \\n \\t \\\\, and "
        "\\U \\L \\u \\l \\E to change case. ^ and $ match at line starts and ends, . "
        "matches no line break, \\n in a pattern matches one");
    CLI::Option* ignore_case = app.add_flag(
        "-i,--ignore-case", options.match.ignore_case,
        "Match letters whatever their case (Unicode's simple case folding: accented and "
        "full-width letters too)");
    CLI::Option* word = app.add_flag(
        "-w,--word", options.match.whole_word,
        "Match only where no letter, digit or underscore (of any script, hanzi included) is "
        "just before or after");
    // Set before add_option because capture_default_str() reads the variable at that moment to
    // show the default in the help. Left out, the option yields ExportFormat::Keep.
    std::string format_name = "keep";
    CLI::Option* format =
        app.add_option("--export", format_name,
                       "Encoding to write: the file's own (keep), the ANSI code page (ansi, also "
                       "gbk), UTF-8 (utf8), UTF-8 with a byte-order mark (utf8-bom), UTF-16LE "
                       "with its mark (utf16le) or GB18030, which keeps every character "
                       "(gb18030)")
            ->check(CLI::IsMember({"keep", "ansi", "gbk", "utf8", "utf8-bom", "utf16le", "gb18030"},
                                  CLI::ignore_case))
            ->type_name("FORMAT")
            ->capture_default_str();
    std::string codepage_name;
    CLI::Option* codepage =
        app.add_option("--codepage", codepage_name,
                       std::string("The ANSI code page, for reading files that are not "
                                   "UTF-8 and for --export ansi: ") +
                           kCodePageNames + ". Default: QUORVEX_CODEPAGE's, or 936")
            ->check(CLI::Validator(
                [](const std::string& value) {
                    // CLI11 takes an empty string as "valid" and any other as the error text. The
                    // check does not rewrite the value, so "gbk" is still "gbk" afterwards and is
                    // turned into "936" at the end.
                    return CodePageNumberNamed(value)
                               ? std::string()
                               : "unknown code page \"" + value + "\"; known are " + kCodePageNames;
                },
                ""))
            ->type_name("CP");
    CLI::Option* dry_run =
        app.add_flag("--dry-run", options.dry_run,
                     "Print each file's encoding (ansi, utf8, utf8-bom, utf16le or utf16be), the "
                     "number of replacements and the number of characters the export could not "
                     "keep; change nothing");
    // Convert takes its diff branch before it looks at dry_run, so both together would quietly
    // give the diff alone. CLI11 applies an exclusion in both directions, so stating it on one
    // side is enough.
    CLI::Option* diff =
        app.add_flag("--diff", options.diff,
                     "Print what the conversion would change as a unified diff of each "
                     "file's text (decoded to UTF-8; bytes that are no text as \\xNN), with "
                     "the encodings in its header, or one line for a file whose encoding alone "
                     "would change; write nothing")
            ->excludes(dry_run);
    // Search reads neither the replacements nor the export format, and main picks it before any
    // conversion. The options it would ignore are therefore refused rather than dropped without a
    // word.
    CLI::Option* search =
        app.add_flag("--search", options.search,
                     "Find the texts of --find and --pairs (their replacements are not looked "
                     "at) and print each line holding one as PATH:LINE:TEXT, the line decoded "
                     "to UTF-8; write nothing and take no lock. Exit status 0 when something "
                     "was found, 1 when nothing was, 2 after an error (the other files are "
                     "still searched)")
            ->excludes(replace)
            ->excludes(format)
            ->excludes(diff)
            ->excludes(dry_run);
    // The need runs one way: -l without --search is refused, --search without -l is fine.
    app.add_flag("-l,--files-with-matches", options.files_with_matches,
                 "With --search: print only the path of each file holding a text, one a line")
        ->needs(search);
    std::string color_name = "auto";
    CLI::Option* color =
        app.add_option("--color", color_name,
                       "Colour the diff, or mark what --search found: auto (when standard "
                       "output is a terminal and NO_COLOR is not set), always or never")
            ->check(CLI::IsMember({"auto", "always", "never"}))
            ->type_name("WHEN")
            ->capture_default_str();
    CLI::Option* strict = app.add_flag(
        "--strict", options.strict,
        "Refuse a file whose export would lose anything (a character the code page "
        "lacks, written as \"?\" or a similar one, or bytes that are no text): the run "
        "stops there with exit status 1 and the file is left as it was (with --keep-going "
        "it goes on with the next file)");
    // Search never passes strict on to its settings, so the flag would have no effect there. It
    // stays allowed with --dry-run and --diff, for which Convert does set it.
    strict->excludes(search);
    // Search goes on past failures by itself, the observer of --diff does not override KeepsGoing,
    // and the closing summary speaks of files "converted", which would be untrue of a dry run.
    CLI::Option* keep_going =
        app.add_flag("--keep-going", options.keep_going,
                     "Go on past a file that fails (cannot be opened, read or written, or is "
                     "refused by --strict): its error is printed as it happens, it is left as "
                     "it was, and the run goes on with the next file. At the end one line on "
                     "standard error counts the files converted, unchanged and failed, the "
                     "replacements and the characters lost; exit status 1 if any file failed. "
                     "A stop signal, or a folder that cannot be walked, still ends the run")
            ->excludes(search)
            ->excludes(dry_run)
            ->excludes(diff);
    CLI::Option* assume_ansi = app.add_flag(
        "--assume-ansi", options.assume_ansi,
        "Read every file without a byte-order mark as the ANSI code page, even when it "
        "is valid UTF-8");
    // Where the settings are made, assume_ansi is tested first and would win over this one, hence
    // the exclusion. With neither given the encoding is detected.
    CLI::Option* assume_utf8 =
        app.add_flag("--assume-utf8", options.assume_utf8,
                     "Read every file without a byte-order mark that is valid UTF-8 with a "
                     "non-ASCII byte as UTF-8, even where its bytes read likelier as the ANSI "
                     "code page")
            ->excludes(assume_ansi);
    app.add_flag("-z,--null", options.null_ended,
                 "End each output record with a NUL instead of a newline and write paths as "
                 "they are (without -z a newline, tab or backslash in a path is written as "
                 "\\n, \\t or \\\\)");
    // The walk options are passed on whole to conversion, search and restoring alike, which is why
    // --restore does not exclude them.
    app.add_flag("--hidden", options.walk.hidden,
                 "Walk files and folders whose names begin with \".\" too (never .git, .hg, "
                 ".svn)");
    app.add_flag("--no-ignore", options.walk.no_ignore,
                 "Read no ignore file: neither git's (.gitignore, .git/info/exclude) nor "
                 ".ignore files");
    // The order typed is kept, and it matters: -g '*.txt' -g '!a.txt' leaves a.txt out, while the
    // same two globs the other way round let it in again.
    app.add_option("-g,--glob", options.walk.globs,
                   "Walk only files matching GLOB; !GLOB leaves matching files out (repeatable, "
                   "the last glob that matches decides). Without \"/\" a glob matches the "
                   "file's name, with \"/\" its path below the walked folder; *, ?, [...] "
                   "and ** as in .gitignore")
        ->type_name("GLOB")
        ->take_all()
        ->allow_extra_args(false);
    // The range keeps 0 from being typed, so Convert and Search can read a 0 as "not given" and
    // use DefaultThreads() instead.
    CLI::Option* threads =
        app.add_option(
               "-j,--threads", options.threads,
               "Prepare up to N files at once (read, replace, write the new content); "
               "files are still put in place one after the other, in list order, with their "
               "records in that order. With --search: search up to N files at once, printing "
               "what one thread prints, in list order. Default: one for each core; 1 does "
               "each file completely before the next")
            ->type_name("N")
            ->check(CLI::Range(1u, 1024u));
    // Restoring uses only the files, the walk options, --dry-run and -z. A new option that matters
    // to conversion or search alone belongs in this list too. -l needs no entry, since it requires
    // --search, which is excluded here.
    app.add_flag("--restore", options.restore,
                 "Put each file's backup FILE.bak back under its name, as it was before its "
                 "first conversion, and print restored<TAB>path; a file without a backup "
                 "stops the run. A folder is walked for backups, each restoring the file "
                 "beside it. With --dry-run, check the backups and print would-restore<TAB>path")
        ->excludes(find)
        ->excludes(replace)
        ->excludes(pairs)
        ->excludes(format)
        ->excludes(codepage)
        ->excludes(assume_ansi)
        ->excludes(assume_utf8)
        ->excludes(strict)
        ->excludes(keep_going)
        ->excludes(threads)
        ->excludes(diff)
        ->excludes(search)
        ->excludes(regex)
        ->excludes(ignore_case)
        ->excludes(word);
    // Takes the words that belong to no option, in the order given. An empty list is not an error
    // to the parser; main refuses it with the exit code of bad usage.
    app.add_option(
        "files", options.files,
        "Files to convert (or restore), in this order; a folder (or a link to one) is walked");
    // Printed at the end of --help. The limits quoted in it are plain text, so changing one where
    // it is enforced does not change it here.
    app.footer(
        "A file without a byte-order mark is read as UTF-8 when all of it is valid UTF-8 "
        "with at least one non-ASCII byte, and as the ANSI code page otherwise; where its "
        "bytes read both ways, the likelier reading of its non-ASCII text wins, and "
        "--dry-run marks a close call with \"?\" after the kind (ansi?, utf8?).\n"
        "The ANSI code page is 936 (GBK) unless --codepage or else QUORVEX_CODEPAGE names "
        "another.\n"
        "A folder is walked depth first, each folder's entries in byte order of their names. "
        "Passed over: names beginning with \".\" (unless --hidden) and .git, .hg, .svn; "
        "FILE.bak backups and temporary files; symbolic links met inside; anything not a "
        "regular file; binary files (no byte-order mark and a zero byte in the first 8,000 "
        "bytes); what .gitignore files (in a git work tree), .git/info/exclude and .ignore "
        "files ignore (unless --no-ignore); files the globs leave out. A walked file whose "
        "new content would be the same is not written. At the end of a walk one line on "
        "standard error counts the files converted, left unchanged and skipped as binary.\n"
        "With --restore a folder is walked for FILE.bak backups instead, the rules above "
        "applied to the FILE each one restores; a listed symbolic link restores the file it "
        "leads to.\n"
        "Patterns (--regex, and -i or -w on plain text) are matched on the decoded text, "
        "streamed: a match may span pieces and lines but must be decided within 8 MiB of "
        "text, and PCRE2's match limit (10,000,000 steps) stops a pattern that backtracks "
        "without end; either fails the file (exit status 1, the file left as it was). Bytes "
        "that are no text match nothing and are written back as they were. Matching stops "
        "at a file's first NUL, as for plain text. Examples: --regex --find "
        "'[\\x{4e00}-\\x{9fa5}]+' matches a run of hanzi; --regex --find '(\\d+) 元' "
        "--replace '$1 yuan' turns \"12 元\" into \"12 yuan\".\n");

    try {
        // Help and version requests arrive as exceptions too, and their types derive from
        // ParseError. They must be caught before it, or --help would be reported as bad usage.
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& help) {
        // app.exit() prints the help text and returns 0, so asking for help counts as success.
        exit_code = app.exit(help);
        return std::nullopt;
    } catch (const CLI::CallForVersion& version) {
        exit_code = app.exit(version);
        return std::nullopt;
    } catch (const CLI::ParseError& error) {
        // It may quote an argument, and arguments may be file names someone else chose.
        std::cerr << "quorvex-cli: " << ShownName(error.what()) << "\n" << kUsage << "\n";
        // The same code main uses for bad usage, in place of CLI11's own number for each kind of
        // error.
        exit_code = 2;
        return std::nullopt;
    }
    // Checked here: CLI11's needs() would ask for both.
    if (color->count() > 0 && !options.diff && !options.search) {
        // count() is above zero only when --color was typed, so the default "auto" never leads
        // here, but an explicit "--color auto" on a plain conversion does.
        std::cerr << "quorvex-cli: --color needs --diff or --search\n" << kUsage << "\n";
        exit_code = 2;
        return std::nullopt;
    }
    options.format = ExportFormatNamed(format_name);
    if (!codepage_name.empty()) {
        // Dereferenced without a test because the check on --codepage has already had a result
        // from the same function for this string. When the option is absent the field stays empty,
        // and main takes the page from the environment.
        options.codepage = *CodePageNumberNamed(codepage_name);
    }
    // The check for --color is case-sensitive, so exact comparison is enough. Auto is settled
    // later, by WantsColor, which looks at the terminal.
    options.color = color_name == "always"  ? Options::Color::Always
                    : color_name == "never" ? Options::Color::Never
                                            : Options::Color::Auto;
    return options;
}

}  // namespace quorvex::cli
