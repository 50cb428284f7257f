#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "files/file_location.h"
#include "walk/rules_file.h"

namespace quorvex {

enum class ContentKind { Text, Binary };

struct WalkOptions {
    // Names beginning with "." are walked too (.git, .hg and .svn still are not).
    bool hidden = false;
    // No ignore file is read: neither git's nor .ignore files.
    bool no_ignore = false;
    // Globs in the syntax of .gitignore, in order: GLOB selects files, !GLOB leaves them out,
    // and the last one that matches a file decides. A glob without "/" matches the file's
    // name, one with "/" its path below the walked folder. When any glob selects, a file
    // that no glob matches is left out. Globs apply to files only: every folder is entered
    // that is not passed over for another reason.
    std::vector<std::string> globs;
    // The backups NAME.bak are sought instead of the files, for putting them back: every
    // other rule applies to the file a backup stands for (NAME), so that the backups found
    // are those a conversion of the folder made. Their content is not read.
    bool backups = false;
    // For a run that converts: the leftovers of a killed run met in a folder are removed
    // (see RemoveLeftoversOnce).
    bool remove_leftovers = false;
    // Files are handed on unread (`kind` Text, no `start`, no identity), for the caller to
    // read their start with ReadContentKind where it likes, on several threads say, and to
    // pass over what the walk would have: a binary file, one gone by then. What cannot be
    // opened or read is then the caller's to tell; it does not end the walk.
    bool leave_unread = false;
    // Told of ignore files passed over and of rules applied that the user may not expect.
    WalkWarning warn;
    // Asked before each entry: true ends the walk with EConversionStopped.
    std::function<bool()> stop_wanted;
};

struct WalkedFile {
    // The root as given, "/" (unless the root ends in one) and the path below it, for
    // messages: the file is reached through `folder` and `name` alone.
    std::string path;
    ContentKind kind;
    // The bytes its kind was told from: the file's start, as it was then.
    std::string start;
    bool whole = false;  // `start` is all of the file
    // The folder the walk listed it in, held open, and its name there.
    SharedFolder folder;
    std::string name;
    // The file whose start was read (none for a backup, which is not read).
    std::optional<FileIdentity> identity;
};

using WalkVisitor = std::function<void(const WalkedFile&)>;

// Hands `visit` every file under the folder `root` that converting the folder takes, and
// the files passed over as binary (for a dry run to list them), one after the other:
// depth first, the entries of each folder in the byte order of their names, so that files
// and subfolders interleave.
//
// Passed over, and never entered when a folder:
//  - names beginning with "." unless `options.hidden`; .git, .hg and .svn always;
//  - files named NAME.bak (this program's backups; with `options.backups`, every other
//    file) and its temporary files;
//  - symbolic links, which are not followed (only a root that is a link to a folder is);
//  - whatever is neither a regular file nor a folder: fifos, sockets, devices;
//  - unless `options.no_ignore`, what the ignore files ignore:
//     - git's, when the root lies in a git work tree, as git applies them: the .gitignore
//       files of the work tree above the root and below it, .git/info/exclude and
//       core.excludesFile. A folder git ignores hides all below it, so a root inside one
//       yields nothing;
//     - .ignore files (ripgrep's, in git's syntax), in a work tree or not: the root's, its
//       subfolders' and those of every folder above it. A .ignore rule overrules git's, and
//       a deeper .ignore file's rule a shallower one's;
//  - files the globs leave out.
// Ignore files are found in their folder's listing (none is looked up that is not there;
// only the folders above the root, which are not listed, are asked for theirs) and read
// through the folder's handle, a link or anything but a regular file of at most 1 MiB
// passed over with a warning (see ReadRulesFile); their rules are matched in time linear in
// the path and the rule, and held only while the walk is in their folder.
// A regular file is binary when it has no byte-order mark (EF BB BF or FF FE) and a zero
// byte among its first 8,000 bytes, as git decides; every other file is text.
//
// Folders are opened relative to the folder they are in, never following a link, so that
// a folder swapped for a link during the walk is not followed; an entry that is gone or has
// become a link by the time it is opened is passed over. A folder already entered (the
// same device and inode, as a bind mount of a folder into itself shows it again) is not
// entered again. Each file is handed on with the folder it was listed in, held open, so
// that whatever is done with it later never looks its path up again. A folder that cannot be opened
// or listed ends the walk with EFOpenError naming it; so does a file or an ignore file that cannot
// be opened (EFOpenError) or read (EReadError), and a failure of libgit2. One folder's entries are
// held at a time for each level of depth.
void WalkFolder(const std::string& root, const WalkOptions& options, const WalkVisitor& visit);

}  // namespace quorvex
