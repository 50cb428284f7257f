/*
 * Climbs from a folder towards "/" until it meets a git work tree, then works out which files hold
 * that tree's ignore rules. The git folder comes first, from a ".git" folder or from the file that
 * names one. The common folder is derived from it, and the repository's configuration and
 * info/exclude are sought there. The owner of the tree's top is compared with the effective user
 * before commondir and the repository's configuration are read, because both reads take the owner.
 */
#include "walk/git_work_tree.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <string_view>

#include "files/system_calls.h"
#include "walk/joined_path.h"

namespace quorvex {
namespace {

// The zero flag makes fstatat follow symbolic links, so a link to a folder counts as a folder. A
// failed call counts as no folder.
bool IsFolder(const std::string& path) {
    struct stat status {};
    return Sys().fstatat(AT_FDCWD, path.c_str(), &status, 0) == 0 && S_ISDIR(status.st_mode);
}

bool Exists(const std::string& path) {
    struct stat status {};
    return Sys().fstatat(AT_FDCWD, path.c_str(), &status, 0) == 0;
}

// "/a/b" gives "/a" and "/a" gives "/". The parent of "/" is "/" again, so a loop that climbs with
// this needs its own stop there.
std::string ParentOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
}

std::string_view Trimmed(std::string_view text) {
    // The cast is needed because isspace is undefined for negative values, which a plain char
    // above 0x7F can have.
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) {
        text.remove_prefix(1);
    }
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) {
        text.remove_suffix(1);
    }
    return text;
}

std::string Lower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return lower;
}

// A configuration value: quotes taken away, the escapes git knows resolved, a comment
// outside quotes cut off.
std::string ConfigValue(std::string_view raw) {
    // Traced on "a#b" # c with its quotes: the first # stands inside quotes and is kept, the
    // second ends the loop, and trimming drops the blank before it, which leaves a#b.
    std::string value;
    bool quoted = false;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        const char c = raw[i];
        if (c == '"') {
            quoted = !quoted;
        } else if (c == '\\' && i + 1 < raw.size()) {
            // The escaped character is consumed here, so \" adds a quote without switching the
            // quoted state. A backslash that ends the value is kept as it is.
            const char next = raw[++i];
            value += next == 'n' ? '\n' : next == 't' ? '\t' : next;
        } else if ((c == '#' || c == ';') && !quoted) {
            break;
        } else {
            value += c;
        }
    }
    return std::string(Trimmed(value));
}

// core.excludesFile as the configuration file `content` sets it, if it does.
std::optional<std::string> ExcludesFileSetting(std::string_view content) {
    std::optional<std::string> setting;
    bool in_core = false;
    while (!content.empty()) {
        const std::size_t end = content.find('\n');
        const std::string_view line = Trimmed(content.substr(0, end));
        // A last line without a newline takes everything left. Adding 1 to npos would wrap to 0,
        // remove nothing and never end the loop.
        content.remove_prefix(end == std::string_view::npos ? content.size() : end + 1);
        if (line.starts_with('[')) {
            const std::size_t close = line.find(']');
            // The whole text between the brackets must be "core", in either case, so a header with
            // a subsection such as [core "x"] does not match.
            in_core = close != std::string_view::npos &&
                      Lower(Trimmed(line.substr(1, close - 1))) == "core";
            continue;
        }
        const std::size_t equals = line.find('=');
        if (in_core && equals != std::string_view::npos &&
            Lower(Trimmed(line.substr(0, equals))) == "excludesfile") {
            // A later line replaces an earlier one. A key with nothing after its equals sign gives
            // an empty string, which still counts as set, unlike nullopt.
            setting = ConfigValue(line.substr(equals + 1));
        }
    }
    return setting;
}

std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// The user's configuration folder for git: $XDG_CONFIG_HOME/git, or ~/.config/git.
std::string UserGitFolder() {
    const std::string xdg = Environment("XDG_CONFIG_HOME");
    if (!xdg.empty()) {
        return xdg + "/git";
    }
    const std::string home = Environment("HOME");
    return home.empty() ? "" : home + "/.config/git";
}

std::string ReadConfig(const std::string& path, const WalkWarning& warn,
                       std::optional<uid_t> owner = std::nullopt) {
    // An empty or relative path reads as an empty configuration, which sets nothing. That covers
    // the paths left empty when HOME is unset.
    return path.empty() || path.front() != '/'
               ? ""
               : ReadRulesFile(AT_FDCWD, path, path, RulesLink::Followed, warn, owner);
}

struct ExcludesSetting {
    std::string file;
    bool set_by_repository = false;
};

// core.excludesFile, "~/" taken as the user's home and a relative path as below the work
// tree's top; its default where no configuration sets it. The system's and the caller's
// own configuration are the caller's choice; the repository's is its owner's.
ExcludesSetting ExcludesFile(const std::string& git_folder, const std::string& top,
                             std::optional<uid_t> foreign_owner, const WalkWarning& warn) {
    const std::string home = Environment("HOME");
    const std::string user = UserGitFolder();
    const std::string callers[] = {"/etc/gitconfig", user.empty() ? "" : user + "/config",
                                   home.empty() ? "" : home + "/.gitconfig"};
    std::optional<std::string> setting;
    // The order carries the precedence: each file that sets the value replaces what came before,
    // and one that does not leaves it alone.
    for (const std::string& config : callers) {
        if (std::optional<std::string> set = ExcludesFileSetting(ReadConfig(config, warn))) {
            setting = std::move(set);
        }
    }
    bool by_repository = false;
    // Read last so that the repository overrules the others. The flag records that the value in
    // force came from it.
    if (std::optional<std::string> set =
            ExcludesFileSetting(ReadConfig(git_folder + "/config", warn, foreign_owner))) {
        setting = std::move(set);
        by_repository = true;
    }
    if (!setting) {
        return {user.empty() ? "" : user + "/ignore"};
    }
    if (setting->starts_with("~/")) {
        // Dropping only the "~" keeps the slash: "~/x" with the home "/h" becomes "/h/x".
        return {home.empty() ? "" : home + setting->substr(1), by_repository};
    }
    // An empty setting is passed on as empty instead of being joined to the top, so it also
    // replaces the default file.
    return {setting->starts_with('/') || setting->empty() ? *setting : JoinedPath(top, *setting),
            by_repository};
}

// The folder a ".git" file names ("gitdir: PATH", relative to the file's folder).
std::string NamedGitFolder(const std::string& file, const std::string& folder,
                           const WalkWarning& warn) {
    const std::string content = ReadRulesFile(AT_FDCWD, file, file, RulesLink::Refused, warn);
    const std::string_view line = Trimmed(std::string_view(content).substr(0, content.find('\n')));
    if (!line.starts_with("gitdir:")) {
        // The caller takes an empty name as no git folder here and goes on climbing.
        return "";
    }
    // 7 is the length of "gitdir:"; the blank that usually follows is trimmed.
    const std::string named(Trimmed(line.substr(7)));
    return named.starts_with('/') ? named : JoinedPath(folder, named);
}

// Where a linked work tree's shared files are: its "commondir", else the folder itself.
std::string CommonFolder(const std::string& git_folder, std::optional<uid_t> foreign_owner,
                         const WalkWarning& warn) {
    const std::string file = git_folder + "/commondir";
    const std::string content =
        ReadRulesFile(AT_FDCWD, file, file, RulesLink::Refused, warn, foreign_owner);
    const std::string named(Trimmed(std::string_view(content).substr(0, content.find('\n'))));
    if (named.empty()) {
        return git_folder;
    }
    return named.starts_with('/') ? named : JoinedPath(git_folder, named);
}

bool IsBareRepository(const std::string& folder) {
    return Exists(folder + "/HEAD") && IsFolder(folder + "/objects") && IsFolder(folder + "/refs");
}

}  // namespace

std::optional<GitWorkTree> FindGitWorkTree(const std::string& resolved_root,
                                           const WalkWarning& warn) {
    for (std::string folder = resolved_root;; folder = ParentOf(folder)) {
        const std::string dot_git = JoinedPath(folder, ".git");
        std::string git_folder;
        if (IsFolder(dot_git)) {
            git_folder = dot_git;
        } else if (Exists(dot_git)) {
            git_folder = NamedGitFolder(dot_git, folder, warn);
        }
        if (!git_folder.empty() && Exists(git_folder + "/HEAD")) {
            // Climbing only cuts the end off, so folder is always a prefix of resolved_root. For
            // "/w/.git/hooks" found from "/w" this is "/.git/hooks", which is refused, while
            // "/w/.github" passes because the second test includes the closing slash.
            const std::string below = resolved_root.substr(folder.size());
            if (below == "/.git" || below.starts_with("/.git/")) {
                return std::nullopt;  // inside the repository's own folder
            }
            struct stat status {};
            Sys().fstatat(AT_FDCWD, folder.c_str(), &status, 0);
            const std::optional<uid_t> foreign_owner =
                status.st_uid != ::geteuid() ? std::optional<uid_t>(status.st_uid) : std::nullopt;
            // The configuration is looked up in the common folder, not in git_folder, since a
            // linked work tree shares it with the main one.
            const std::string common = CommonFolder(git_folder, foreign_owner, warn);
            ExcludesSetting excludes = ExcludesFile(common, folder, foreign_owner, warn);
            // Only the top loses its leading slash: "/w/p" becomes "w/p" and "/" becomes "".
            return GitWorkTree{folder.substr(1),
                               std::move(excludes.file),
                               common + "/info/exclude",
                               status.st_uid,
                               foreign_owner,
                               excludes.set_by_repository};
        }
        // Tested after ".git", so a folder that passes both tests counts as a work tree. The
        // comparison with "/" is what ends the climb.
        if (IsBareRepository(folder) || folder == "/") {
            return std::nullopt;
        }
    }
}

}  // namespace quorvex
