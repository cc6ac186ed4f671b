/*
 * Asks for a file's status along three routes (a path, a name in an open folder, an open handle)
 * and expects the same answer from each. Identity is what ties the routes together: it has to
 * match whenever two names reach one file and differ otherwise, whatever the names or contents. A
 * missing name gives an empty result with its own error, so callers can tell it from other
 * failures.
 */
#include "platform/file_status.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/file_reading.h"
#include "platform/folders.h"
#include "scratch_files.h"
#include "test_support.h"

namespace tolvane::platform {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;
using testing::utf8;
using testing::write_bytes;

TEST(PlatformFileStatus, TellsKindSizeAndTimesByPathByNameAndByHandle) {
    const TempDir tmp;
    const auto folder = tmp.path() / utf8("Été 2026");
    fs::create_directory(folder);
    write_bytes(folder / "a.jpg", "12345");
    testing::set_modified(folder / "a.jpg", 1'500'000'000);

    std::error_code ec;
    const FileHandle parent = open_folder(folder, FolderUse::pass_through, ec);
    const OpenedFile opened = open_for_reading(folder / "a.jpg", ec);
    ASSERT_FALSE(ec) << ec.message();
    const auto by_path = status_of(folder / "a.jpg", Links::followed, ec);
    const auto by_name = status_in(parent, "a.jpg", Links::not_followed, ec);
    const auto by_handle = status_of(opened.handle, ec);
    // by_path stands first, so it is known to hold a value before later turns compare their
    // identity with by_path->identity.
    for (const auto& status : {by_path, by_name, by_handle}) {
        ASSERT_TRUE(status.has_value());
        EXPECT_EQ(status->kind, FileKind::regular);
        EXPECT_EQ(status->size, 5u);
        EXPECT_EQ(status->times.modified, (FileTime{1'500'000'000, 0}));
        EXPECT_EQ(status->identity, by_path->identity);
    }
    const auto of_folder = status_of(folder, Links::not_followed, ec);
    ASSERT_TRUE(of_folder.has_value()) << ec.message();
    EXPECT_EQ(of_folder->kind, FileKind::folder);
    EXPECT_EQ(status_of(parent, ec)->identity, of_folder->identity);
    EXPECT_NE(of_folder->identity, by_path->identity);
}

TEST(PlatformFileStatus, AMissingNameIsToldApart) {
    const TempDir tmp;
    std::error_code ec;
    EXPECT_FALSE(status_of(tmp.path() / "gone", Links::not_followed, ec));
    EXPECT_EQ(ec, std::errc::no_such_file_or_directory) << ec.message();
    // Here the folder on the way is missing too. Windows has a separate error code for that, but
    // both must compare equal to the one portable condition.
    EXPECT_FALSE(status_of(tmp.path() / "gone" / "deeper", Links::followed, ec));
    EXPECT_EQ(ec, std::errc::no_such_file_or_directory) << ec.message();
    const FileHandle parent = open_folder(tmp.path(), FolderUse::pass_through, ec);
    EXPECT_FALSE(status_in(parent, "gone", Links::followed, ec));
    EXPECT_EQ(ec, std::errc::no_such_file_or_directory) << ec.message();
    EXPECT_EQ(identity_of(tmp.path() / "gone"), std::nullopt);
}

// The run's rules meet sources under other names by their identity.
TEST(PlatformFileStatus, TwoNamesHaveOneIdentityOnlyWhenTheyReachOneFile) {
    const TempDir tmp;
    write_bytes(tmp.path() / "a.jpg", "same bytes");
    write_bytes(tmp.path() / "copy.jpg", "same bytes");
    fs::create_hard_link(tmp.path() / "a.jpg", tmp.path() / "hard.jpg");
    // Needed by the "sub/.." case below: a POSIX system walks through sub to resolve it, and would
    // find nothing if sub did not exist.
    fs::create_directory(tmp.path() / "sub");
    struct Case {
        const char* what;
        fs::path other;
        bool same;
    };
    const Case cases[] = {
        {"a hard link", tmp.path() / "hard.jpg", true},
        {"a copy", tmp.path() / "copy.jpg", false},
        {"through another spelling of the folder", tmp.path() / "sub" / ".." / "a.jpg", true},
        {"its folder", tmp.path(), false},
    };
    const auto own = identity_of(tmp.path() / "a.jpg");
    // Without a value here, the last check could compare two empty results and take them for the
    // same file.
    ASSERT_TRUE(own.has_value());
    for (const Case& c : cases) {
        const auto other = identity_of(c.other);
        ASSERT_TRUE(other.has_value()) << c.what;
        EXPECT_EQ(*other == *own, c.same) << c.what;
    }
    // Another spelling of the name reaches the file exactly where the file system ignores case.
    const bool folds = fs::exists(tmp.path() / "A.JPG");
    // Where case matters, A.JPG does not exist, its identity is empty and so unequal to own, which
    // matches folds being false. Where case is ignored, both names must give one identity.
    EXPECT_EQ(identity_of(tmp.path() / "A.JPG") == own, folds);
}

}  // namespace
}  // namespace tolvane::platform
