// What only Windows does to names: letter case ignored, names it keeps for devices.

#include <gtest/gtest.h>

#include <windows.h>

#include "platform/case_folding.h"
#include "platform/file_reading.h"
#include "platform/file_status.h"
#include "platform/folder_listing.h"
#include "platform/folders.h"
#include "platform/windows/wide_text.h"
#include "scratch_files.h"
#include "test_support.h"

namespace tolvane::platform {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;
using testing::write_bytes;

TEST(PlatformWindowsFiles, NamesDifferingInCaseAreOneFile) {
    const TempDir tmp;
    write_bytes(tmp.path() / "photo.jpg", "x");
    EXPECT_TRUE(folder_folds_case(tmp.path()));
    EXPECT_EQ(identity_of(tmp.path() / "PHOTO.JPG"), identity_of(tmp.path() / "photo.jpg"));
    std::error_code ec;
    const FileHandle parent = open_folder(tmp.path(), FolderUse::pass_through, ec);
    EXPECT_EQ(open_for_reading_in(parent, "Photo.JPG", ec).size, 1u) << ec.message();
}

// "aux", "con", "nul" and the like are devices in a plain Win32 path, even with an extension on
// older systems; a file of such a name, put there by another system, is read as the file.
TEST(PlatformWindowsFiles, AFileNamedLikeADeviceIsReadAsAFile) {
    const TempDir tmp;
    for (const char* name : {"aux.jpg", "con", "nul.png"}) {
        write_bytes(tmp.path() / name, name);
        std::error_code ec;
        const OpenedFile by_path = open_for_reading(tmp.path() / name, ec);
        EXPECT_EQ(by_path.size, std::string(name).size()) << name << ": " << ec.message();
        const FileHandle parent = open_folder(tmp.path(), FolderUse::listing, ec);
        const OpenedFile by_name = open_for_reading_in(parent, name, ec);
        EXPECT_EQ(by_name.size, std::string(name).size()) << name << ": " << ec.message();
    }
    // Removed by the \\?\ name: the standard library's own calls would reach the device.
    for (const char* name : {"aux.jpg", "con", "nul.png"})
        EXPECT_TRUE(::DeleteFileW(long_path(tmp.path() / name).c_str())) << name;
}

// Another program that holds a file without sharing it makes the open fail at once, never wait.
TEST(PlatformWindowsFiles, AFileHeldWithoutSharingFailsAtOnce) {
    const TempDir tmp;
    write_bytes(tmp.path() / "held.jpg", "x");
    const HANDLE held = ::CreateFileW(long_path(tmp.path() / "held.jpg").c_str(), GENERIC_READ, 0,
                                      nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    std::error_code ec;
    EXPECT_FALSE(open_for_reading(tmp.path() / "held.jpg", ec).handle.is_open());
    EXPECT_EQ(ec, std::errc::permission_denied) << ec.message();
    ::CloseHandle(held);
    EXPECT_TRUE(open_for_reading(tmp.path() / "held.jpg", ec).handle.is_open()) << ec.message();
}

// While a source is open, other programs (and our own output placement) may rename it, remove it
// and put another file in its place, as on POSIX systems; the open source reads on as it was.
TEST(PlatformWindowsFiles, AnOpenSourceMayBeRenamedRemovedAndReplaced) {
    const TempDir tmp;
    write_bytes(tmp.path() / "a.jpg", "old");
    write_bytes(tmp.path() / "b.jpg", "b");
    write_bytes(tmp.path() / "new.tmp", "new!");
    std::error_code ec;
    const OpenedFile a = open_for_reading(tmp.path() / "a.jpg", ec);
    const OpenedFile b = open_for_reading(tmp.path() / "b.jpg", ec);
    ASSERT_TRUE(a.handle.is_open() && b.handle.is_open()) << ec.message();
    EXPECT_TRUE(::MoveFileExW(long_path(tmp.path() / "a.jpg").c_str(),
                              long_path(tmp.path() / "moved.jpg").c_str(), 0))
        << ::GetLastError();
    EXPECT_TRUE(::MoveFileExW(long_path(tmp.path() / "new.tmp").c_str(),
                              long_path(tmp.path() / "a.jpg").c_str(), 0))
        << ::GetLastError();
    EXPECT_TRUE(::DeleteFileW(long_path(tmp.path() / "b.jpg").c_str())) << ::GetLastError();
    std::string bytes(3, '\0');
    EXPECT_EQ(read_at(a.handle, 0, bytes.data(), 3, ec), 3u);
    EXPECT_EQ(bytes, "old");
    EXPECT_EQ(open_for_reading(tmp.path() / "a.jpg", ec).size, 4u);
}

}  // namespace
}  // namespace tolvane::platform
