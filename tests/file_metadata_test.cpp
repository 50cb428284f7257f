#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <ostream>
#include <string>

#include "base/stream_errors.h"
#include "files/system_calls.h"
#include "pump/file_conversion.h"
#include "test_files.h"
#include "unprivileged.h"

namespace quorvex {
namespace {

using testing::Exists;
using testing::ReadFileBytes;
using testing::TempDir;
using testing::WriteFileBytes;

constexpr const char* kAccessAcl = "system.posix_acl_access";
constexpr const char* kDefaultAcl = "system.posix_acl_default";
constexpr const char* kUserAttribute = "user.quorvex.test";
// These must match the ids the process has after testing::BecomeOrdinaryUser, since the death test
// compares the converted file's owner and group with them.
constexpr uid_t kNobody = 65534;
constexpr gid_t kNogroup = 65534;

// The kernel's layout of an ACL attribute: a little-endian version 2, then entries of
// tag, permissions and id.
enum AclTag : std::uint16_t {
    kOwner = 0x01,
    kNamedUser = 0x02,
    kOwningGroup = 0x04,
    kNamedGroup = 0x08,
    kMask = 0x10,
    kOthers = 0x20,
};

struct AclEntry {
    AclTag tag;
    // The usual rwx bits: 4 read, 2 write, 1 execute, so 6 is rw-.
    std::uint16_t permissions;
    std::uint32_t id = 0xFFFFFFFF;  // none, for the entries that name nobody
};

// Writes the lowest byte first, whatever the host's byte order: value 2 with width 4 becomes 02 00
// 00 00. Bytes of the value beyond the width are dropped.
void AppendLittleEndian(std::string& bytes, std::uint32_t value, int width) {
    for (int i = 0; i < width; ++i) {
        bytes += static_cast<char>(value >> (8 * i) & 0xFF);
    }
}

// Entries are written in the order given, without sorting or checking. The kernel refuses a list
// that is not in ascending tag order, or that names a user or group without a mask entry, so
// callers must keep to that. The size is 4 bytes plus 8 per entry: five entries make 44.
std::string AclAttribute(std::initializer_list<AclEntry> entries) {
    std::string bytes;
    AppendLittleEndian(bytes, 2, 4);
    for (const AclEntry& entry : entries) {
        AppendLittleEndian(bytes, entry.tag, 2);
        AppendLittleEndian(bytes, entry.permissions, 2);
        AppendLittleEndian(bytes, entry.id, 4);
    }
    return bytes;
}

// Permission and special bits only, without the file type. If stat fails, the test is marked
// failed but goes on, and the result is 0 because the struct starts zeroed.
mode_t ModeOf(const std::string& path) {
    struct stat status {};
    EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
    return status.st_mode & 07777;
}

// One call is enough because 65536 bytes is the largest value Linux allows. An attribute that
// exists but is empty gives an empty string, while nullopt stands for an error, such as the
// attribute being absent.
std::optional<std::string> AttributeOf(const std::string& path, const char* name) {
    std::string value(65536, '\0');
    const ssize_t size = ::getxattr(path.c_str(), name, value.data(), value.size());
    if (size < 0) {
        return std::nullopt;
    }
    value.resize(static_cast<std::size_t>(size));
    return value;
}

// With flags 0 the attribute is created or replaced. On false, errno still holds the reason, which
// the callers put in their skip message.
bool SetAttribute(const std::string& path, const char* name, const std::string& value) {
    return ::setxattr(path.c_str(), name, value.data(), value.size(), 0) == 0;
}

// Modes are compared as text so that a mismatch is reported in octal, such as 0640, instead of in
// decimal.
std::string Octal(mode_t mode) {
    char text[16];
    std::snprintf(text, sizeof text, "0%o", static_cast<unsigned>(mode));
    return text;
}

// One call of the system-call table made to fail with one error; the others stay real.
enum class Call { Fchown, Fchmod, Fsetxattr };

struct Fault {
    Call call;
    int error;
    // Must be set for Fsetxattr, because the replacement passes it to strcmp.
    const char* attribute = nullptr;  // for Fsetxattr: the one attribute that fails
};

// The replacement functions capture nothing, so they find their error here at the time of the
// call. A second FailingCalls therefore also changes what a table built earlier does.
Fault injected_fault{};

SystemCalls FailingCalls(const Fault& fault) {
    injected_fault = fault;
    SystemCalls calls = RealSystemCalls();
    switch (fault.call) {
        case Call::Fchown:
            calls.fchown = [](int, uid_t, gid_t) {
                errno = injected_fault.error;
                return -1;
            };
            break;
        case Call::Fchmod:
            calls.fchmod = [](int, mode_t) {
                errno = injected_fault.error;
                return -1;
            };
            break;
        case Call::Fsetxattr:
            calls.fsetxattr = [](int fd, const char* name, const void* value, std::size_t size,
                                 int flags) {
                // Failing by name lets a test block one attribute while others on the same file
                // are still copied.
                if (std::strcmp(name, injected_fault.attribute) == 0) {
                    errno = injected_fault.error;
                    return -1;
                }
                return RealSystemCalls().fsetxattr(fd, name, value, size, flags);
            };
            break;
    }
    return calls;
}

class FileMetadata : public ::testing::Test {
  protected:
    // Runs after all members are initialised, so the folder and the path already exist.
    FileMetadata() { WriteFileBytes(path_, "a"); }

    FileReport Convert() { return ConvertFile(path_, {{{u"a", u"b"}}, ExportFormat::Keep}, gbk_); }

    // Must stay before the two paths, which are built from it; members are initialised in the
    // order of declaration.
    TempDir dir_;
    const std::string path_ = dir_.File("a.txt");
    const std::string backup_ = dir_.File("a.txt.bak");
    const CodePage gbk_ = CodePage::Open("936");
};

// Setuid, setgid and sticky survive: the new file takes its mode once its content is
// written, since writing would clear them for a user without the power to keep them.
class ModeBits : public FileMetadata, public ::testing::WithParamInterface<mode_t> {};

TEST_P(ModeBits, AreKept) {
    ASSERT_EQ(::chmod(path_.c_str(), GetParam()), 0);
    Convert();
    EXPECT_EQ(ReadFileBytes(path_), "b");
    EXPECT_EQ(Octal(ModeOf(path_)), Octal(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Special, ModeBits,
                         // 0666 and 0777: bits the umask takes from the new file as it
                         // is made, which must be set again.
                         ::testing::Values(04755, 02755, 01644, 06711, 0751, 0600, 0666, 0777));

TEST_F(FileMetadata, AnotherUsersFileKeepsOwnerGroupAndSetuidForRoot) {
    if (::getuid() != 0) {
        GTEST_SKIP() << "only root can give a file to another user";
    }
    // The owner is changed before the mode, because Linux clears setuid and setgid on an
    // executable file when its owner changes, even for root.
    ASSERT_EQ(::chown(path_.c_str(), kNobody, kNogroup), 0);
    ASSERT_EQ(::chmod(path_.c_str(), 06755), 0);
    Convert();
    struct stat status {};
    ASSERT_EQ(::stat(path_.c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, kNobody);
    EXPECT_EQ(status.st_gid, kNogroup);
    EXPECT_EQ(Octal(status.st_mode & 07777), Octal(06755));
}

// An ordinary user converting a file whose owner or group it cannot give the new file:
// the new file is the user's, and a setuid or setgid bit that would now name the user
// (letting anyone act as the user) is dropped, without failing the conversion.
struct OwnerCase {
    uid_t owner;
    gid_t group;
    mode_t mode;
    mode_t expected;
};

void PrintTo(const OwnerCase& c, std::ostream* out) {
    *out << "owner " << c.owner << ", group " << c.group << ", mode " << Octal(c.mode);
}

// Giving up root cannot be undone for later tests, so the conversion runs in the child process
// that EXPECT_EXIT starts. The DeathTest ending makes the framework run this suite ahead of
// ordinary ones.
class OrdinaryUserDeathTest : public FileMetadata,
                              public ::testing::WithParamInterface<OwnerCase> {};

TEST_P(OrdinaryUserDeathTest, KeepsSpecialBitsOnlyForTheOwnerAndGroupItKeeps) {
    if (::getuid() != 0) {
        GTEST_SKIP() << "needs root to give the file to the ordinary user and to root";
    }
    const OwnerCase& c = GetParam();
    // The ordinary user has to create and rename files in a folder that belongs to root.
    ASSERT_EQ(::chmod(dir_.path().c_str(), 0777), 0);
    ASSERT_EQ(::chown(path_.c_str(), c.owner, c.group), 0);
    ASSERT_EQ(::chmod(path_.c_str(), c.mode), 0);
    // Failed expectations in the child would not reach the parent, so the verdict travels as the
    // exit code and the line on stderr shows the values behind it. The owner must be kNobody in
    // every case. A file of group 0 must end up in kNogroup, as the user cannot hand out group 0;
    // other groups must stay.
    EXPECT_EXIT(
        {
            testing::BecomeOrdinaryUser();
            Convert();
            struct stat status {};
            ::stat(path_.c_str(), &status);
            const bool owner_right = status.st_uid == kNobody;
            const bool group_right = status.st_gid == (c.group == 0 ? kNogroup : c.group);
            const mode_t mode = status.st_mode & 07777;
            std::fprintf(stderr, "mode %s, owner %u, group %u\n", Octal(mode).c_str(),
                         static_cast<unsigned>(status.st_uid),
                         static_cast<unsigned>(status.st_gid));
            const bool right =
                ReadFileBytes(path_) == "b" && owner_right && group_right && mode == c.expected;
            std::exit(right ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// The last case separates the two bits: owner 0 cannot be kept, so 04000 goes, while kNogroup is
// the user's own group, so 02000 stays, and 06775 becomes 02775.
INSTANTIATE_TEST_SUITE_P(Owners, OrdinaryUserDeathTest,
                         ::testing::Values(OwnerCase{kNobody, kNogroup, 06755,
                                                     06755},                    // its own: all kept
                                           OwnerCase{kNobody, 0, 02775, 0775},  // not its group
                                           OwnerCase{0, kNogroup, 04775, 0775},  // not its file
                                           OwnerCase{0, kNogroup, 06775, 02775}));

// The file as "chmod 640; setfacl -m u:<nobody>:rw" leaves it: the group bits show the
// mask (rw-) while the owning group itself may only read.
std::string SharedWithOneUser() {
    return AclAttribute(
        {{kOwner, 6}, {kNamedUser, 6, kNobody}, {kOwningGroup, 4}, {kMask, 6}, {kOthers, 0}});
}

TEST_F(FileMetadata, AclIsKept) {
    ASSERT_EQ(::chmod(path_.c_str(), 0640), 0);
    if (!SetAttribute(path_, kAccessAcl, SharedWithOneUser())) {
        GTEST_SKIP() << "the temporary folder takes no ACL: " << std::strerror(errno);
    }
    // The expected values are read back after the ACL is set, because setting it changes the mode:
    // the group bits take the mask, turning 0640 into 0660.
    const std::optional<std::string> acl = AttributeOf(path_, kAccessAcl);
    const mode_t mode = ModeOf(path_);
    Convert();
    EXPECT_EQ(ReadFileBytes(path_), "b");
    EXPECT_EQ(AttributeOf(path_, kAccessAcl), acl);
    EXPECT_EQ(Octal(ModeOf(path_)), Octal(mode)) << "the group bits are the mask, no wider";
}

// Where the ACL cannot go along, the bits left must grant nobody what the ACL withheld:
// the owning group no more than its own entry, and neither group nor others more than a
// named entry that might stand for one of their members.
struct NarrowingCase {
    // Also becomes the end of the test's name, so it must be unique and hold only letters, digits
    // or underscores.
    const char* name;
    std::string acl;
    mode_t expected;
};

void PrintTo(const NarrowingCase& c, std::ostream* out) {
    *out << c.name;
}

class AclThatCannotBeSet : public FileMetadata,
                           public ::testing::WithParamInterface<NarrowingCase> {};

TEST_P(AclThatCannotBeSet, NarrowsTheBitsInstead) {
    ASSERT_EQ(::chmod(path_.c_str(), 0600), 0);
    if (!SetAttribute(path_, kAccessAcl, GetParam().acl)) {
        GTEST_SKIP() << "the temporary folder takes no ACL: " << std::strerror(errno);
    }
    {
        // The fault covers only the conversion; the ACL above had to be set for real.
        ScopedSystemCalls unsupported(FailingCalls({Call::Fsetxattr, EOPNOTSUPP, kAccessAcl}));
        Convert();
    }
    EXPECT_EQ(ReadFileBytes(path_), "b");
    EXPECT_EQ(Octal(ModeOf(path_)), Octal(GetParam().expected));
    EXPECT_EQ(AttributeOf(path_, kAccessAcl), std::nullopt);
}

// Group bits start as the owning group's entry cut by the mask: 4 and 6 give 4 in the first case,
// 6 and 4 give 4 in the second. A named user's entry is consulted before the groups, so a denied
// user could be hiding in group or others and both drop to 0, giving 0600. A denied named group
// takes nothing from the owning group, since belonging to one group that grants access is enough;
// only others drop, and 0755 becomes 0750.
INSTANTIATE_TEST_SUITE_P(
    Acls, AclThatCannotBeSet,
    ::testing::Values(NarrowingCase{"GroupReadsThoughMaskAllowsWriting", SharedWithOneUser(), 0640},
                      NarrowingCase{
                          "MaskNarrowerThanGroup",
                          AclAttribute({{kOwner, 6}, {kOwningGroup, 6}, {kMask, 4}, {kOthers, 4}}),
                          0644},
                      NarrowingCase{"NamedUserDenied",
                                    AclAttribute({{kOwner, 6},
                                                  {kNamedUser, 0, kNobody},
                                                  {kOwningGroup, 6},
                                                  {kMask, 6},
                                                  {kOthers, 4}}),
                                    0600},
                      NarrowingCase{"NamedGroupDenied",
                                    AclAttribute({{kOwner, 7},
                                                  {kOwningGroup, 5},
                                                  {kNamedGroup, 0, kNogroup},
                                                  {kMask, 5},
                                                  {kOthers, 5}}),
                                    0750}),
    [](const auto& info) { return std::string(info.param.name); });

// A new file in a folder with a default ACL would get that ACL; the old file had none.
TEST_F(FileMetadata, FolderDefaultAclDoesNotReachAFileThatHadNone) {
    ASSERT_EQ(::chmod(path_.c_str(), 0640), 0);
    const std::string folder_default = AclAttribute(
        {{kOwner, 7}, {kNamedUser, 7, kNobody}, {kOwningGroup, 5}, {kMask, 7}, {kOthers, 0}});
    // Set after the fixture has created the file, so that only files made during the conversion
    // can inherit it.
    if (!SetAttribute(dir_.path().string(), kDefaultAcl, folder_default)) {
        GTEST_SKIP() << "the temporary folder takes no ACL: " << std::strerror(errno);
    }
    Convert();
    EXPECT_EQ(ReadFileBytes(path_), "b");
    EXPECT_EQ(AttributeOf(path_, kAccessAcl), std::nullopt);
    EXPECT_EQ(Octal(ModeOf(path_)), Octal(0640));
}

class UserAttribute : public FileMetadata, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(UserAttribute, IsKept) {
    std::string value;
    for (std::size_t i = 0; i < GetParam(); ++i) {
        // A repeating alphabet shows up lost or shifted pieces, which a single repeated letter
        // could hide.
        value += static_cast<char>('a' + i % 26);
    }
    if (!SetAttribute(path_, kUserAttribute, value)) {
        GTEST_SKIP() << "the temporary folder takes no user attributes: " << std::strerror(errno);
    }
    Convert();
    EXPECT_EQ(ReadFileBytes(path_), "b");
    EXPECT_EQ(AttributeOf(path_, kUserAttribute), value);
}

// Size 0 checks that an empty attribute is still copied and not taken for a missing one.
INSTANTIATE_TEST_SUITE_P(Sizes, UserAttribute, ::testing::Values(0, 1, 3000));

// An attribute that grows between the question of its size and its reading is read again,
// whole.
std::size_t size_questions = 0;

// A size of 0 asks for the length only. The first such question with a positive answer is told one
// byte too few: for 100 bytes it hears 99, and reading into a buffer of 99 then fails with ERANGE.
// Later questions get the true length. Missing and empty attributes are not counted.
ssize_t GrowingBetweenQuestions(int fd, const char* name, void* value, std::size_t size) {
    const ssize_t real = RealSystemCalls().fgetxattr(fd, name, value, size);
    if (size == 0 && real > 0 && size_questions++ == 0) {
        return real - 1;
    }
    return real;
}

TEST_F(FileMetadata, AttributeThatGrowsWhileReadIsCopiedWhole) {
    const std::string value(100, 'x');
    if (!SetAttribute(path_, kUserAttribute, value)) {
        GTEST_SKIP() << "the temporary folder takes no user attributes: " << std::strerror(errno);
    }
    SystemCalls calls = RealSystemCalls();
    calls.fgetxattr = GrowingBetweenQuestions;
    // The short answer is given only while the count is 0, so a count left from an earlier run
    // would make the test prove nothing.
    size_questions = 0;
    {
        ScopedSystemCalls growing(calls);
        Convert();
    }
    EXPECT_EQ(AttributeOf(path_, kUserAttribute), value);
    // At least one short answer and one repeat; otherwise the value could have arrived whole
    // without the retry being exercised.
    EXPECT_GE(size_questions, 2u) << "the short answer was not asked again";
}

// What may not be copied is no failure; what fails otherwise stops the conversion before
// the file or its backup name is touched.
struct FailureCase {
    const char* name;
    Fault fault;
    // Whether Convert must throw EWriteError.
    bool fails;
};

void PrintTo(const FailureCase& c, std::ostream* out) {
    *out << c.name;
}

class MetadataFailure : public FileMetadata, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(MetadataFailure, StopsTheConversionOnlyWhenItIsNoRefusal) {
    if (!SetAttribute(path_, kUserAttribute, "kept")) {
        GTEST_SKIP() << "the temporary folder takes no user attributes: " << std::strerror(errno);
    }
    const FailureCase& c = GetParam();
    // The new file is made with the old one's bits, save setuid, setgid and sticky: a
    // setuid bit makes the mode one that must be set, for its failure to be met.
    ASSERT_EQ(::chmod(path_.c_str(), c.fault.call == Call::Fchmod ? 04640 : 0640), 0);
    std::string message;
    {
        ScopedSystemCalls failing(FailingCalls(c.fault));
        try {
            Convert();
        } catch (const EWriteError& error) {
            message = error.what();
        }
    }
    if (c.fails) {
        EXPECT_EQ(message, "Cannot write file \"" + path_ + "\". " + std::strerror(c.fault.error));
        EXPECT_EQ(ReadFileBytes(path_), "a");
        EXPECT_FALSE(Exists(backup_));
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.path()), {}), 1)
            << "a temporary file was left behind";
    } else {
        EXPECT_EQ(message, "");
        EXPECT_EQ(ReadFileBytes(path_), "b");
        EXPECT_EQ(ReadFileBytes(backup_), "a");
        EXPECT_EQ(Octal(ModeOf(path_)), Octal(0640));
        EXPECT_EQ(AttributeOf(path_, kUserAttribute).has_value(), c.fault.call != Call::Fsetxattr);
    }
}

// For attributes, EPERM and EOPNOTSUPP count as refusals and the conversion goes on without them;
// EIO, ENOSPC and EDQUOT stop it.
INSTANTIATE_TEST_SUITE_P(
    Errors, MetadataFailure,
    ::testing::Values(
        FailureCase{"ModeIoError", {Call::Fchmod, EIO}, true},
        FailureCase{"AttributeIoError", {Call::Fsetxattr, EIO, kUserAttribute}, true},
        FailureCase{"AttributeDiskFull", {Call::Fsetxattr, ENOSPC, kUserAttribute}, true},
        FailureCase{"AttributeQuota", {Call::Fsetxattr, EDQUOT, kUserAttribute}, true},
        FailureCase{"AttributeNotPermitted", {Call::Fsetxattr, EPERM, kUserAttribute}, false},
        FailureCase{"AttributeNotSupported", {Call::Fsetxattr, EOPNOTSUPP, kUserAttribute}, false},
        FailureCase{"OwnerRefused", {Call::Fchown, EPERM}, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quorvex
