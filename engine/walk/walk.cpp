#include "walk/walk.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/stream_errors.h"
#include "files/folder_listing.h"
#include "files/leftovers.h"
#include "files/own_file_names.h"
#include "files/system_calls.h"
#include "files/unique_fd.h"
#include "walk/content_kind.h"
#include "walk/glob_filter.h"
#include "walk/ignore_rules.h"
#include "walk/joined_path.h"

namespace quorvex {
namespace {

bool IsVersionControlName(const std::string& name) {
    return name == ".git" || name == ".hg" || name == ".svn";
}

// Where an entry is: its path as the walk hands it out, and below the root.
struct Place {
    std::string listed;
    std::string below_root;

    Place Child(const std::string& name) const {
        return {JoinedPath(listed, name), JoinedPath(below_root, name)};
    }
};

// What opening a folder listed a moment ago says when it is gone or is no folder now (a
// link put in its place).
bool NoFolderThere(int error) {
    return error == ENOENT || error == ELOOP || error == ENOTDIR;
}

class Walk {
  public:
    Walk(const std::string& root, const WalkOptions& options, const WalkVisitor& visit)
        : options_(options), globs_(options.globs), visit_(visit) {
        if (!options.no_ignore) {
            ignore_.emplace(root, options.warn);
        }
    }

    void Folder(const SharedFolder& folder, const Place& place) {
        if (!EnteredFirstTime(folder->get(), place)) {
            return;
        }
        const std::vector<FolderEntry> entries = ListFolder(folder->get(), place.listed);
        const IgnoreRules::FolderScope scope(ignore_ ? &*ignore_ : nullptr, folder->get(),
                                             place.below_root, place.listed, entries);
        for (const FolderEntry& entry : entries) {
            if (options_.stop_wanted && options_.stop_wanted()) {
                throw EConversionStopped();
            }
            if (options_.remove_leftovers && IsTemporaryName(entry.name)) {
                RemoveLeftoversOnce(folder->get(), place.listed == "/" ? "/" : place.listed + "/");
            }
            if (PassesOverName(entry.name)) {
                continue;
            }
            if (entry.type == EntryType::Folder) {
                Subfolder(folder->get(), entry.name, place.Child(entry.name));
            } else if (entry.type == EntryType::RegularFile) {
                File(folder, entry.name, place.Child(entry.name));
            }
        }
    }

  private:
    bool EnteredFirstTime(int folder, const Place& place) {
        struct stat status {};
        if (Sys().fstat(folder, &status) != 0) {
            throw OpenError(place.listed, errno);
        }
        return entered_.emplace(status.st_dev, status.st_ino).second;
    }

    bool PassesOverName(const std::string& name) const {
        return IsVersionControlName(name) || (!options_.hidden && name.starts_with('.'));
    }

    // A folder is asked about with a "/" at its end, "src/out/" rather than "src/out", which is
    // how folder-only rules can tell it from a file.
    bool Ignores(const Place& place, bool is_folder) const {
        return ignore_ && ignore_->Ignores(place.below_root + (is_folder ? "/" : ""));
    }

    void Subfolder(int parent, const std::string& name, const Place& place) {
        if (Ignores(place, true)) {
            return;
        }
        auto folder = std::make_shared<const UniqueFd>(
            Sys().openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC, 0));
        if (!folder->valid()) {
            if (NoFolderThere(errno)) {
                return;
            }
            throw OpenError(place.listed, errno);
        }
        Folder(folder, place);
    }

    // A file must pass both tests, so a glob cannot bring back what the ignore rules leave out.
    bool Takes(const Place& file) const {
        return !Ignores(file, false) && globs_.Selects(file.below_root);
    }

    void File(const SharedFolder& folder, const std::string& name, const Place& place) {
        if (options_.backups) {
            Backup(folder, name, place);
            return;
        }
        if (IsBackupName(name) || IsTemporaryName(name) || !Takes(place)) {
            return;
        }
        if (options_.leave_unread) {
            visit_({place.listed, ContentKind::Text, {}, false, folder, name, std::nullopt});
            return;
        }
        if (std::optional<ContentStart> start =
                ReadContentKind(folder->get(), name, place.listed)) {
            const bool whole = start->bytes.size() < kWalkReadLength;
            visit_({place.listed, start->kind, std::move(start->bytes), whole, folder, name,
                    start->identity});
        }
    }

    void Backup(const SharedFolder& folder, const std::string& name, const Place& place) {
        if (!IsBackupName(name) || name.size() == kBackupSuffix.size() || IsTemporaryName(name)) {
            return;
        }
        const std::size_t suffix = kBackupSuffix.size();
        const Place file{place.listed.substr(0, place.listed.size() - suffix),
                         place.below_root.substr(0, place.below_root.size() - suffix)};
        if (Takes(file)) {
            visit_({place.listed, ContentKind::Text, {}, false, folder, name, std::nullopt});
        }
    }

    const WalkOptions& options_;
    GlobFilter globs_;
    std::optional<IgnoreRules> ignore_;
    const WalkVisitor& visit_;
    std::set<std::pair<dev_t, ino_t>> entered_;
};

// The listed folder, opened. A link there is followed as a listed link to a file is (see
// RefuseForeignLink): only when it is the caller's or its owner owns the folder it leads to,
// so that root walking a user's folder never follows the user's link into a folder of
// root's. A name that was no link when looked at is opened without following one, so that
// it cannot turn into a link meanwhile.
UniqueFd OpenListedFolder(const std::string& root) {
    std::string name = root;
    while (name.size() > 1 && name.back() == '/') {
        name.pop_back();  // a slash at the end would follow a link whatever the flags say
    }
    struct stat link {};
    const bool is_link = Sys().fstatat(AT_FDCWD, name.c_str(), &link, AT_SYMLINK_NOFOLLOW) == 0 &&
                         S_ISLNK(link.st_mode);
    UniqueFd folder(Sys().open(name.c_str(),
                               O_RDONLY | O_DIRECTORY | O_CLOEXEC | (is_link ? 0 : O_NOFOLLOW), 0));
    if (!folder.valid() && errno == ELOOP && !is_link) {
        throw OpenError(root, "It turned into a symbolic link as it was opened");
    }
    if (!folder.valid()) {
        throw OpenError(root, errno);
    }
    if (!is_link || link.st_uid == ::geteuid()) {
        return folder;
    }
    struct stat target {};
    if (Sys().fstat(folder.get(), &target) != 0) {
        throw OpenError(root, errno);
    }
    if (link.st_uid != target.st_uid) {
        throw OpenError(root, "A link of user " + std::to_string(link.st_uid) +
                                  " to a folder of user " + std::to_string(target.st_uid) +
                                  " is not followed");
    }
    return folder;
}

}  // namespace

void WalkFolder(const std::string& root, const WalkOptions& options, const WalkVisitor& visit) {
    auto folder = std::make_shared<const UniqueFd>(OpenListedFolder(root));
    Walk(root, options, visit).Folder(folder, {root, ""});
}

}  // namespace quorvex
