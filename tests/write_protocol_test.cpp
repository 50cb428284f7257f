// Every system call of a conversion is made to fail in turn, with every error it can
// return, and after each run the files must be whole: the path holds the old or the new
// content in full, NAME.bak exists exactly when it should and holds the old content, no
// temporary file is left, and a failure reaches the caller.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <new>
#include <set>
#include <sstream>
#include <vector>

#include "base/piece_size.h"
#include "base/stream_errors.h"
#include "fault_injection.h"
#include "pump/file_conversion.h"
#include "test_files.h"
#include "text/code_page.h"
#include "whole_content.h"

namespace quorvex {
namespace {

using testing::Call;
using testing::CallName;
using testing::Fault;
using testing::FaultInjector;
using testing::FolderNames;
using testing::kCallKinds;
using testing::kShortCount;
using testing::Limits;
using testing::ReadFileBytes;
using testing::Role;
using testing::TempDir;
using testing::WriteFileBytes;

// 中文abc中, in GBK; 中 becomes 之.
const std::string kOld =
    "\xD6\xD0\xCE\xC4"
    "abc\xD6\xD0\n";
const std::string kNew =
    "\xD6\xAE\xCE\xC4"
    "abc\xD6\xAE\n";
const std::string kEarlierBackup = "an earlier backup\n";

std::string Repeated(const std::string& text, std::size_t bytes) {
    std::string result;
    while (result.size() < bytes) {
        result += text;
    }
    return result;
}

struct Scenario {
    const char* name;
    Limits limits;
    bool earlier_backup;
    std::size_t size;  // of the file; above two pieces the reading ahead and the writing
                       // run on threads of their own
    // The calls walked; all when empty. A large file walks only what its reading and
    // writing threads change, the rest being the same as for a small one.
    std::vector<Call> calls = {};
    // Another writer appends to the file just before its name is exchanged, so that every
    // run reaching the exchange must exchange back.
    bool changed_at_exchange = false;
    // The file is listed by a symbolic link to it, which is resolved before anything else.
    bool through_link = false;
};

// What the other writer appends.
const std::string kOtherWriters = "appended meanwhile\n";

const Scenario kScenarios[] = {
    {"first_run", {}, false, kOld.size()},
    {"earlier_backup_kept", {}, true, kOld.size()},
    {"no_unnamed_files", {.no_unnamed_files = true}, false, kOld.size()},
    // File systems without hard links have no unnamed files either.
    {"no_hard_links", {.no_unnamed_files = true, .no_hard_links = true}, false, kOld.size()},
    {"no_hard_links_earlier_backup",
     {.no_unnamed_files = true, .no_hard_links = true},
     true,
     kOld.size()},
    {"written_behind",
     {},
     false,
     3 * kPieceSize + 5 * kOld.size(),
     {Call::Pread, Call::Pwrite, Call::Fallocate, Call::Ftruncate}},
    {"changed_at_exchange", {}, false, kOld.size(), {}, true},
    // Past the link the calls are those of a plain name.
    {"through_link",
     {},
     false,
     kOld.size(),
     {Call::Lstat, Call::Realpath, Call::Open},
     false,
     true},
};

// ENOSYS is what FUSE file systems say of a call they do not have.
const int kErrors[] = {ENOSPC,       EDQUOT, EIO,   EINTR,      EACCES, EPERM,
                       ENAMETOOLONG, EEXIST, EXDEV, EOPNOTSUPP, ENOSYS, kShortCount};

enum class Outcome { Succeeds, Fails };

bool Among(int error, std::initializer_list<int> errors) {
    return std::find(errors.begin(), errors.end(), error) != errors.end();
}

// The file system does not have the call.
bool Unsupported(int error) {
    return Among(error, {EOPNOTSUPP, ENOSYS});
}

// What a fault must lead to: only what the protocol can take in its stride succeeds.
Outcome Expected(const Scenario& scenario, Call call, int nth, Role role, int error) {
    const auto succeeds_if = [](bool condition) {
        return condition ? Outcome::Succeeds : Outcome::Fails;
    };
    if (scenario.changed_at_exchange) {
        // The other writer's change is seen whatever else happens, unless the exchange it
        // waits for never comes: the file system has none, and the plain rename goes ahead.
        return succeeds_if(call == Call::Renameat2 && nth == 0 && Unsupported(error));
    }
    if (error == kShortCount) {
        return Outcome::Succeeds;  // the transfer goes on where it stopped
    }
    switch (call) {
        case Call::Pread:
        case Call::Pwrite:
            return succeeds_if(error == EINTR);
        case Call::CopyFileRange:  // the bytes go through memory instead
            return succeeds_if(Among(error, {EINTR, EXDEV}) || Unsupported(error));
        case Call::Lstat:  // taken as no link; the file is then opened without following it
            return succeeds_if(!scenario.through_link);
        case Call::Dup:        // the new content goes unguarded against a later run
        case Call::Flock:      // unlocked, still guarded by the checks for changes
        case Call::Fchown:     // ownership is kept where permitted
        case Call::Fallocate:  // only a reservation
            return Outcome::Succeeds;
        case Call::Openat:
            switch (role) {
                case Role::Output:  // no unnamed files: a named one; a name taken: another
                    return succeeds_if(scenario.limits.no_unnamed_files ? error == EEXIST
                                                                        : error == EOPNOTSUPP);
                case Role::Backup:  // the copy's name holds an earlier backup, which stays
                    return succeeds_if(error == EEXIST && scenario.earlier_backup);
                case Role::Guard:  // the new content goes unguarded against a later run
                case Role::Other:  // the folder is not looked through for leftovers
                    return Outcome::Succeeds;
                default:
                    return Outcome::Fails;
            }
        case Call::Close:  // closing what was only read (or the folder) loses nothing
            return succeeds_if(role == Role::Source || role == Role::Other);
        case Call::Linkat:
            if (role == Role::Backup) {  // no hard links: a copy; an earlier backup: kept
                return succeeds_if(error == EPERM || Unsupported(error) ||
                                   (error == EEXIST && scenario.earlier_backup));
            }
            return succeeds_if(error == EEXIST);  // the name was taken: another one
        case Call::Renameat2:                     // no exchange on this file system: a plain rename
            return succeeds_if(nth == 0 && Unsupported(error));
        case Call::Fchmod:        // no permission bits on this file system
        case Call::Fremovexattr:  // an ACL the folder gave the new file must go
            return succeeds_if(Unsupported(error));
        case Call::Flistxattr:
        case Call::Fgetxattr:
        case Call::Fsetxattr:  // what the user may not copy is left out
            return succeeds_if(Among(error, {EPERM, EACCES}) || Unsupported(error));
        default:
            return Outcome::Fails;
    }
}

struct Fixture {
    explicit Fixture(const Scenario& scenario)
        : old_content(Repeated(kOld, scenario.size)), new_content(Repeated(kNew, scenario.size)) {
        WriteFileBytes(path, old_content);
        ::chmod(path.c_str(), 0640);
        if (::geteuid() == 0) {
            // Someone else's file, converted by root, stays theirs.
            EXPECT_EQ(::chown(path.c_str(), 65534, 65534), 0);
        }
        // An extended attribute, so that copying them is part of the walk (where the file
        // system has them).
        ::setxattr(path.c_str(), "user.quorvex.origin", "walk", 4, 0);
        if (scenario.earlier_backup) {
            WriteFileBytes(backup, kEarlierBackup);
        }
        ::stat(path.c_str(), &before);
        if (scenario.through_link) {
            EXPECT_EQ(::symlink("a.txt", link.c_str()), 0);
        }
    }

    // The name the conversion is given.
    const std::string& Listed(const Scenario& scenario) const {
        return scenario.through_link ? link : path;
    }

    TempDir dir;
    const std::string path = dir.File("a.txt");
    const std::string backup = dir.File("a.txt.bak");
    const std::string link = dir.File("link.txt");
    const std::string old_content;
    const std::string new_content;
    struct stat before {};
};

ConversionSettings Settings() {
    return {{{u"中", u"之"}}, ExportFormat::Keep};
}

std::string Describe(const Scenario& scenario, const Fault& fault) {
    std::ostringstream text;
    text << scenario.name << ": " << CallName(fault.call) << " #" << fault.nth << " -> "
         << (fault.error == kShortCount ? "short count" : std::strerror(fault.error));
    return text.str();
}

// The state the files must be in after a run that failed or succeeded. A file that the
// failure's message names may be left (a clean-up call was the one that failed).
// `ownership_kept`: false where changing the owner was refused, as it is to an ordinary user.
void CheckFiles(const Fixture& files, const Scenario& scenario, bool succeeded,
                const std::string& failure, bool ownership_kept = true, bool mode_kept = true) {
    const std::string backup_content = scenario.earlier_backup ? kEarlierBackup : files.old_content;
    const bool backup_expected = scenario.earlier_backup || succeeded;
    std::set<std::string> expected_names{"a.txt"};
    if (scenario.through_link) {
        expected_names.insert("link.txt");
    }
    if (backup_expected) {
        expected_names.insert("a.txt.bak");
    }
    std::set<std::string> names = FolderNames(files.dir.path());
    std::erase_if(names, [&](const std::string& name) {
        return !expected_names.count(name) && failure.find("/" + name + "\"") != std::string::npos;
    });
    EXPECT_EQ(names, expected_names) << "a temporary file or backup is astray";
    // The other writer's change lands only if the run reached the exchange.
    const std::string content = ReadFileBytes(files.path);
    const bool old_content =
        content == files.old_content ||
        (scenario.changed_at_exchange && content == files.old_content + kOtherWriters);
    const bool other_writer_kept_elsewhere =
        failure.find("what they wrote is in") != std::string::npos;
    EXPECT_TRUE(succeeded || other_writer_kept_elsewhere ? content == files.new_content
                                                         : old_content)
        << "the file holds neither its old nor its new content in full";
    if (backup_expected) {
        EXPECT_TRUE(ReadFileBytes(files.backup) == backup_content) << "the backup is wrong";
    }
    struct stat after {};
    ASSERT_EQ(::stat(files.path.c_str(), &after), 0);
    // Where the bits could not be set (on the new file or on a backup copy), the new file
    // may keep those it was made with, which let nobody else in.
    EXPECT_TRUE(after.st_mode == files.before.st_mode || (!mode_kept && (after.st_mode & 077) == 0))
        << std::oct << after.st_mode;
    if (ownership_kept) {
        EXPECT_EQ(after.st_uid, files.before.st_uid);
        EXPECT_EQ(after.st_gid, files.before.st_gid);
    }
}

// The other writer of the changed_at_exchange scenario.
Fault AppendAtExchange(const std::string& path) {
    return Fault{Call::Renameat2, 0, 0, [path] {
                     std::ofstream out(path, std::ios::binary | std::ios::app);
                     out << kOtherWriters;
                 }};
}

// Runs one conversion under the fault; false when the fault was never reached.
bool RunUnderFault(const Scenario& scenario, const Fault& fault, Outcome expected) {
    Fixture files(scenario);
    const CodePage gbk = CodePage::Open("936");
    bool succeeded = false;
    std::string failure;
    bool names_file = true;
    bool fired = false;
    const Fault change = AppendAtExchange(files.path);
    {
        FaultInjector injector(scenario.limits, &fault,
                               scenario.changed_at_exchange ? &change : nullptr);
        try {
            ConvertFile(files.Listed(scenario), Settings(), gbk);
            succeeded = true;
        } catch (const EStreamError& error) {
            failure = error.what();
            names_file = failure.find("a.txt") != std::string::npos ||
                         (scenario.through_link && failure.find("link.txt") != std::string::npos);
        }
        fired = injector.Fired();
        EXPECT_EQ(injector.OpenOutputs(), 0) << "the new content's file was not closed";
    }
    if (!fired) {
        return false;
    }
    EXPECT_EQ(succeeded, expected == Outcome::Succeeds) << failure;
    EXPECT_TRUE(names_file) << failure;
    CheckFiles(files, scenario, succeeded, failure, fault.call != Call::Fchown,
               !(fault.call == Call::Fchmod && succeeded));
    return true;
}

class WriteProtocol : public ::testing::TestWithParam<Scenario> {};

TEST_P(WriteProtocol, EveryCallFailingLeavesTheFilesWhole) {
    const Scenario& scenario = GetParam();
    std::array<std::vector<Role>, kCallKinds> roles;
    {
        Fixture files(scenario);
        const Fault change = AppendAtExchange(files.path);
        FaultInjector injector(scenario.limits, nullptr,
                               scenario.changed_at_exchange ? &change : nullptr);
        std::string failure;
        try {
            ConvertFile(files.Listed(scenario), Settings(), CodePage::Open("936"));
        } catch (const EStreamError& error) {
            failure = error.what();
        }
        EXPECT_EQ(failure.empty(), !scenario.changed_at_exchange) << failure;
        CheckFiles(files, scenario, failure.empty(), failure);
        for (int kind = 0; kind < kCallKinds; ++kind) {
            roles[kind] = injector.Roles(static_cast<Call>(kind));
        }
    }
    // Resolving a link around the table would leave it out of the walk unseen.
    if (scenario.through_link) {
        EXPECT_FALSE(roles[static_cast<int>(Call::Realpath)].empty())
            << "realpath is not made through the system-call table";
    }
    int runs = 0;
    for (int kind = 0; kind < kCallKinds; ++kind) {
        const Call call = static_cast<Call>(kind);
        if (!scenario.calls.empty() &&
            std::find(scenario.calls.begin(), scenario.calls.end(), call) == scenario.calls.end()) {
            continue;
        }
        for (int nth = 0; nth < static_cast<int>(roles[kind].size()); ++nth) {
            for (int error : kErrors) {
                if (error == kShortCount && call != Call::Pread && call != Call::Pwrite) {
                    continue;
                }
                const Fault fault{call, nth, error, {}};
                SCOPED_TRACE(Describe(scenario, fault));
                runs += RunUnderFault(scenario, fault,
                                      Expected(scenario, call, nth, roles[kind][nth], error));
                if (::testing::Test::HasFailure()) {
                    return;  // the first broken case says enough
                }
            }
        }
    }
    EXPECT_GT(runs, 0);
    RecordProperty("faulty_runs", runs);
}

// What reaches the disk before the new content takes the name, in each branch of the
// protocol. Without a new backup the name held the only copy of the old content, which
// must not give way to new content that is not on disk yet; a copied backup is complete on
// disk before the exchange; a linked backup keeps the old file itself, so nothing needs a
// flush.
TEST(WriteProtocolOrder, FlushesBeforeTheNameIsReplaced) {
    struct Branch {
        const char* name;
        Limits limits;
        bool earlier_backup;
        std::vector<Role> flushed;
    };
    const Limits no_hard_links{.no_unnamed_files = true, .no_hard_links = true};
    for (const Branch& branch : {
             Branch{"linked_backup", {}, false, {}},
             Branch{"linked_backup_named_file", {.no_unnamed_files = true}, false, {}},
             Branch{"earlier_backup_kept", {}, true, {Role::Output}},
             Branch{"copied_backup", no_hard_links, false, {Role::Backup}},
             Branch{"copies_earlier_backup_kept", no_hard_links, true, {Role::Output}},
         }) {
        SCOPED_TRACE(branch.name);
        const Scenario scenario{branch.name, branch.limits, branch.earlier_backup, kOld.size()};
        Fixture files(scenario);
        FaultInjector injector(branch.limits);
        ConvertFile(files.path, Settings(), CodePage::Open("936"));
        std::vector<Role> flushed;
        bool replaced = false;
        for (const testing::CallMade& made : injector.Sequence()) {
            if (made.call == Call::Renameat2) {
                replaced = true;
                break;
            }
            if (made.call == Call::Fdatasync) {
                flushed.push_back(made.role);
            }
        }
        EXPECT_TRUE(replaced) << "no rename or exchange";
        EXPECT_EQ(flushed, branch.flushed);
        EXPECT_TRUE(ReadFileBytes(files.path) == files.new_content);
    }
}

// A run over several files, prepared ahead on two threads, with every call of it made to
// fail in turn: the files put in place are the first ones of the list, the failure names the
// first file that is not, and every file holds its old or its new content in full, with its
// backup exactly when it was converted and nothing else left beside it.
TEST(WriteProtocolParallel, EveryCallFailingLeavesTheFirstFilesConvertedAndTheRestUntouched) {
    constexpr int kFiles = 3;
    const CodePage gbk = CodePage::Open("936");
    const auto make_files = [](const TempDir& dir) {
        std::vector<std::string> paths;
        for (int i = 0; i < kFiles; ++i) {
            paths.push_back(dir.File(std::to_string(i) + ".txt"));
            WriteFileBytes(paths.back(), kOld);
        }
        return paths;
    };
    std::array<int, kCallKinds> calls{};
    {
        TempDir dir;
        const std::vector<std::string> paths = make_files(dir);
        FaultInjector injector({});
        testing::ConvertAll(paths, Settings(), gbk, Unobserved(), 2);
        for (int kind = 0; kind < kCallKinds; ++kind) {
            calls[kind] = static_cast<int>(injector.Roles(static_cast<Call>(kind)).size());
        }
    }
    int runs = 0;
    for (int kind = 0; kind < kCallKinds; ++kind) {
        const Call call = static_cast<Call>(kind);
        for (int nth = 0; nth < calls[kind]; ++nth) {
            for (int error : {EIO, ENOSPC, EACCES, kShortCount}) {
                if (error == kShortCount && call != Call::Pread && call != Call::Pwrite) {
                    continue;
                }
                const Fault fault{call, nth, error, {}};
                SCOPED_TRACE(std::string(CallName(call)) + " #" + std::to_string(nth) + " -> " +
                             (error == kShortCount ? "short count" : std::strerror(error)));
                TempDir dir;
                const std::vector<std::string> paths = make_files(dir);
                std::string failure;
                {
                    FaultInjector injector({}, &fault);
                    try {
                        testing::ConvertAll(paths, Settings(), gbk, Unobserved(), 2);
                    } catch (const EStreamError& caught) {
                        failure = caught.what();
                    }
                    EXPECT_EQ(injector.OpenOutputs(), 0) << "a new content's file was not closed";
                    runs += injector.Fired();
                }
                int converted = 0;
                std::set<std::string> expected_names;
                for (int i = 0; i < kFiles; ++i) {
                    const std::string content = ReadFileBytes(paths[i]);
                    const bool is_new = content == kNew;
                    EXPECT_TRUE(is_new || content == kOld) << paths[i] << " is neither";
                    if (is_new) {
                        EXPECT_EQ(i, converted) << paths[i] << " was converted out of turn";
                        ++converted;
                    }
                    expected_names.insert(std::to_string(i) + ".txt");
                    if (is_new) {
                        expected_names.insert(std::to_string(i) + ".txt.bak");
                        EXPECT_TRUE(ReadFileBytes(paths[i] + ".bak") == kOld);
                    }
                }
                if (converted < kFiles) {
                    EXPECT_NE(failure.find("/" + std::to_string(converted) + ".txt"),
                              std::string::npos)
                        << "the failure names another file than the first left: " << failure;
                }
                std::set<std::string> names = FolderNames(dir.path());
                std::erase_if(names, [&](const std::string& name) {
                    return !expected_names.count(name) &&
                           failure.find("/" + name + "\"") != std::string::npos;
                });
                EXPECT_EQ(names, expected_names) << "a temporary file or backup is astray";
                if (::testing::Test::HasFailure()) {
                    return;  // the first broken case says enough
                }
            }
        }
    }
    EXPECT_GT(runs, 0);
    RecordProperty("faulty_runs", runs);
}

// Memory running out on the thread that reads a large file ahead, or on the one that writes
// its new content behind, comes back to the conversion as that file's failure, named; the
// file is whole and nothing is left beside it. The last read and the last write of such a
// file are always made on those threads.
TEST(WriteProtocolThreads, MemoryRunningOutOnEitherThreadFailsTheFileNamed) {
    const Scenario& scenario = kScenarios[5];
    ASSERT_STREQ(scenario.name, "written_behind");
    std::array<std::size_t, kCallKinds> counts{};
    {
        Fixture files(scenario);
        FaultInjector injector(scenario.limits);
        ConvertFile(files.path, Settings(), CodePage::Open("936"));
        for (const Call call : {Call::Pread, Call::Pwrite}) {
            counts[static_cast<int>(call)] = injector.Roles(call).size();
        }
    }
    for (const auto& [call, reading] : {std::pair{Call::Pread, true}, {Call::Pwrite, false}}) {
        const int last = static_cast<int>(counts[static_cast<int>(call)]) - 1;
        ASSERT_GT(last, 2) << CallName(call);
        SCOPED_TRACE(CallName(call));
        Fixture files(scenario);
        const Fault fault{call, last, 0, [] { throw std::bad_alloc(); }};
        std::string failure;
        {
            FaultInjector injector(scenario.limits, &fault);
            try {
                ConvertFile(files.path, Settings(), CodePage::Open("936"));
            } catch (const EStreamError& error) {
                failure = error.what();
            }
            EXPECT_TRUE(injector.Fired());
            EXPECT_EQ(injector.OpenOutputs(), 0);
        }
        const std::string verb = reading ? "read" : "write";
        EXPECT_EQ(failure,
                  "Cannot " + verb + " file \"" + files.path + "\". Cannot allocate memory");
        CheckFiles(files, scenario, false, failure);
    }
}

INSTANTIATE_TEST_SUITE_P(Scenarios, WriteProtocol, ::testing::ValuesIn(kScenarios),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quorvex
