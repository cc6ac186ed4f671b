// What only POSIX systems can put in a folder: FIFOs, devices, folders that can be read but not
// searched.

#include <gtest/gtest.h>

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <iostream>

#include "platform/file_errors.h"
#include "platform/file_reading.h"
#include "platform/file_status.h"
#include "platform/folder_listing.h"
#include "platform/folders.h"
#include "scratch_files.h"
#include "test_support.h"

namespace tolvane::platform {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;
using testing::write_bytes;

// Opened without a writer, a FIFO would hold the open forever; a device may act on being opened.
TEST(PlatformPosixFiles, AFifoADeviceAndLinksToThemAreRefusedAtOnce) {
    const TempDir tmp;
    ASSERT_EQ(::mkfifo((tmp.path() / "pipe.jpg").c_str(), 0600), 0);
    fs::create_symlink(tmp.path() / "pipe.jpg", tmp.path() / "to pipe.jpg");
    fs::create_symlink("/dev/null", tmp.path() / "to null.jpg");
    std::error_code ec;
    const FileHandle parent = open_folder(tmp.path(), FolderUse::listing, ec);
    for (const char* name : {"pipe.jpg", "to pipe.jpg", "to null.jpg"}) {
        EXPECT_FALSE(open_for_reading(tmp.path() / name, ec).handle.is_open()) << name;
        EXPECT_EQ(ec, FileErrc::not_a_regular_file) << name << ": " << ec.message();
        EXPECT_FALSE(open_for_reading_in(parent, name, ec).handle.is_open()) << name;
        EXPECT_EQ(ec, FileErrc::not_a_regular_file) << name << ": " << ec.message();
    }
    EXPECT_FALSE(open_for_reading("/dev/null", ec).handle.is_open());
    EXPECT_EQ(ec, FileErrc::not_a_regular_file) << ec.message();
    for (const FolderEntry& entry : list_folder(parent, ec)) {
        EXPECT_EQ(entry.kind, entry.name == "pipe.jpg" ? FileKind::other : FileKind::link)
            << entry.name;
    }
}

// Checks of permissions mean nothing to root, who passes them all: as root they run in a child
// process that has become nobody. `check` returns whether it held, and says why not on stderr.
template <typename Check>
void unprivileged(Check check) {
    if (::geteuid() != 0) {
        EXPECT_TRUE(check());
        return;
    }
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(2);
        ::_exit(check() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status;
}

bool said(bool held, const char* what, const std::error_code& ec) {
    if (!held)
        std::cerr << what << ": " << ec.message() << "\n";
    return held;
}

// Its names could be listed, but none of its files opened: listed whole or not at all.
TEST(PlatformPosixFiles, AFolderThatCannotBeSearchedIsNotListed) {
    const TempDir tmp;
    fs::create_directory(tmp.path() / "locked");
    write_bytes(tmp.path() / "locked" / "a.jpg", "x");
    fs::permissions(tmp.path() / "locked", fs::perms::owner_read | fs::perms::others_read);
    unprivileged([&] {
        std::error_code ec;
        const FileHandle folder = open_folder(tmp.path() / "locked", FolderUse::listing, ec);
        if (!said(folder.is_open(), "opened", ec))
            return false;
        const bool listed = !list_folder(folder, ec).empty();
        return said(!listed && ec == std::errc::permission_denied, "refused", ec);
    });
    fs::permissions(tmp.path() / "locked", fs::perms::owner_all);
}

// Passing through a folder needs the right to search it alone, as the sources' folders are
// entered on the way to a file.
TEST(PlatformPosixFiles, AFolderThatCannotBeReadIsPassedThrough) {
    const TempDir tmp;
    fs::create_directory(tmp.path() / "search only");
    write_bytes(tmp.path() / "search only" / "a.jpg", "abc");
    fs::permissions(tmp.path() / "search only", fs::perms::owner_exec | fs::perms::others_exec);
    unprivileged([&] {
        std::error_code ec;
        const FileHandle parent = open_folder(tmp.path(), FolderUse::pass_through, ec);
        const FileHandle folder = enter_folder(parent, "search only", FolderUse::pass_through, ec);
        if (!said(folder.is_open(), "entered", ec))
            return false;
        const bool listed =
            open_folder(tmp.path() / "search only", FolderUse::listing, ec).is_open();
        if (!said(!listed, "not opened for listing", ec))
            return false;
        return said(open_for_reading_in(folder, "a.jpg", ec).size == 3, "read", ec);
    });
    fs::permissions(tmp.path() / "search only", fs::perms::owner_all);
}

// Linux names an open folder under /proc, which follows it wherever it goes.
TEST(PlatformPosixFiles, AnOpenFolderIsNamedUnderProcWhateverBecomesOfItsName) {
    const TempDir tmp;
    fs::create_directory(tmp.path() / "out");
    std::error_code ec;
    const FileHandle folder = open_folder(tmp.path() / "out", FolderUse::pass_through, ec);
    fs::rename(tmp.path() / "out", tmp.path() / "renamed");
    fs::create_directory_symlink("/", tmp.path() / "out");
    const auto path = path_to_open_folder(folder);
    ASSERT_TRUE(path.has_value());
    EXPECT_EQ(path->parent_path(), "/proc/self/fd");
    EXPECT_EQ(identity_of(*path), identity_of(tmp.path() / "renamed"));
}

}  // namespace
}  // namespace tolvane::platform
