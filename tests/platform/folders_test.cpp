/*
 * Makes, enters, lists and removes folders through open handles, and checks the outcome by a
 * second route such as the standard library's listing, a whole path or a folder's identity.
 * Handles opened with FolderUse::listing are the ones passed to list_folder, while pass_through
 * serves to reach names inside a folder. The last tests cover the path given back for an open
 * folder and the probe for letter case. Refusals are checked for their effect as well as their
 * result: what was refused must still be there.
 */
#include "platform/folders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/case_folding.h"
#include "platform/file_errors.h"
#include "platform/file_reading.h"
#include "platform/file_status.h"
#include "platform/folder_listing.h"
#include "scratch_files.h"
#include "test_support.h"

namespace tolvane::platform {
namespace {

namespace fs = std::filesystem;
using testing::for_fixture;
using testing::TempDir;
using testing::utf8;
using testing::write_bytes;

// Lists through the C++ library, not through list_folder, so that the folder code under test is
// not its own witness. The iterator promises no order, hence the sort; expected lists must be
// written in byte order.
std::vector<std::string> names_in(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(for_fixture(folder)))
        names.push_back(utf8_of(entry.path().filename()));
    std::sort(names.begin(), names.end());
    return names;
}

// Six folders of 60 letters: more than Windows' 260 characters of a path, made and entered one
// at a time from the open parent, then reached by the whole path as well.
TEST(PlatformFolders, MakesAndEntersFoldersPastThePathLengthLimit) {
    const TempDir tmp;
    std::error_code ec;
    FileHandle folder = open_folder(tmp.path(), FolderUse::pass_through, ec);
    ASSERT_FALSE(ec) << ec.message();
    fs::path whole = tmp.path();
    for (int level = 0; level < 6; ++level) {
        // 9 characters, the level's digit, a space and 48 more make 59. With a separator for each
        // level, six levels add 360 to the scratch folder's own path.
        const std::string name = "Été 2026 " + std::to_string(level) + " " + std::string(48, 'x');
        ASSERT_TRUE(make_folder_in(folder, name, ec)) << ec.message();
        // The child is opened while `folder` still holds its parent, and only then does the
        // variable move on to the child. Each step therefore passes one short name, never the
        // growing path.
        folder = enter_folder(folder, name, FolderUse::pass_through, ec);
        ASSERT_FALSE(ec) << ec.message();
        whole /= utf8(name);
    }
    // Guards the premise: with a shorter path, everything below could pass without the limit being
    // met.
    ASSERT_GT(whole.native().size(), 300u);
    write_bytes(whole / utf8("à la plage.jpg"), "deep");

    const OpenedFile by_name = open_for_reading_in(folder, "à la plage.jpg", ec);
    EXPECT_EQ(by_name.size, 4u) << ec.message();
    const OpenedFile by_path = open_for_reading(whole / utf8("à la plage.jpg"), ec);
    EXPECT_EQ(by_path.size, 4u) << ec.message();
    const FileHandle listed = open_folder(whole, FolderUse::listing, ec);
    ASSERT_FALSE(ec) << ec.message();
    const std::vector<FolderEntry> entries = list_folder(listed, ec);
    ASSERT_EQ(entries.size(), 1u) << ec.message();
    EXPECT_EQ(entries[0].name, "à la plage.jpg");
    // The handle reached step by step and the whole path must end at the same folder, not merely
    // at two that look alike.
    EXPECT_EQ(status_of(whole, Links::not_followed, ec)->identity, status_of(folder, ec)->identity);
}

TEST(PlatformFolders, NeverEntersAFileInPlaceOfAFolder) {
    const TempDir tmp;
    write_bytes(tmp.path() / "2024", "not a folder");
    std::error_code ec;
    const FileHandle parent = open_folder(tmp.path(), FolderUse::listing, ec);
    // Both uses are tried because either could open a file by mistake, and the refusal has to be
    // the same for both.
    for (const FolderUse use : {FolderUse::pass_through, FolderUse::listing}) {
        EXPECT_FALSE(enter_folder(parent, "2024", use, ec).is_open());
        EXPECT_EQ(ec, FileErrc::not_a_folder_here) << ec.message();
        EXPECT_FALSE(enter_folder(parent, "missing", use, ec).is_open());
        EXPECT_EQ(ec, std::errc::no_such_file_or_directory) << ec.message();
    }
    // By the whole path the user names, a file is no folder either.
    EXPECT_FALSE(open_folder(tmp.path() / "2024", FolderUse::pass_through, ec).is_open());
    // By path, the system's ordinary condition is expected, not the FileErrc::not_a_folder_here
    // that enter_folder gives. Code that handles both routes has to know both.
    EXPECT_EQ(ec, std::errc::not_a_directory) << ec.message();
}

TEST(PlatformFolders, ListsEachNameWithItsKindAndSize) {
    const TempDir tmp;
    write_bytes(tmp.path() / "a.jpg", "abc");
    write_bytes(tmp.path() / utf8("Été.png"), "");
    fs::create_directory(tmp.path() / utf8("Été 2026"));
    fs::create_directory(tmp.path() / ".hidden");
    std::error_code ec;
    const FileHandle folder = open_folder(tmp.path(), FolderUse::listing, ec);
    ASSERT_FALSE(ec) << ec.message();
    std::vector<FolderEntry> entries = list_folder(folder, ec);
    ASSERT_FALSE(ec) << ec.message();
    // Names compare byte by byte in UTF-8: '.' (0x2E), then 'a' (0x61), then 'É' (first byte
    // 0xC3). "Été 2026" comes before "Été.png" because a space (0x20) is below a dot. The expected
    // list follows this order.
    std::sort(entries.begin(), entries.end(),
              [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
    struct Expected {
        std::string name;
        FileKind kind;
        std::uint64_t size;
    };
    // Folders are expected with size 0, whatever size the file system gives them. Four entries in
    // all also means that "." and ".." are left out.
    const std::vector<Expected> expected = {{".hidden", FileKind::folder, 0},
                                            {"a.jpg", FileKind::regular, 3},
                                            {"Été 2026", FileKind::folder, 0},
                                            {"Été.png", FileKind::regular, 0}};
    // Stops the test on a wrong count, as the loop indexes both lists by the same i.
    ASSERT_EQ(entries.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(entries[i].name, expected[i].name);
        EXPECT_EQ(entries[i].kind, expected[i].kind) << expected[i].name;
        EXPECT_EQ(entries[i].size, expected[i].size) << expected[i].name;
    }
}

// A folder listed is listed whole: past one buffer of names, every one of them once.
TEST(PlatformFolders, ListsAFolderOfManyNamesWhole) {
    const TempDir tmp;
    std::vector<std::string> made;
    for (int i = 0; i < 2000; ++i) {
        // Names of 52 to 55 bytes, over 100'000 bytes in all for the 2000 files, so that a listing
        // fetched in portions needs more than a small buffer.
        made.push_back("photo " + std::to_string(i) + " " + std::string(40, 'p') + ".jpg");
        write_bytes(tmp.path() / made.back(), "");
    }
    // Sorted as text, "photo 10" comes before "photo 2", so the order of creation will not do for
    // the comparison.
    std::sort(made.begin(), made.end());
    std::error_code ec;
    const FileHandle folder = open_folder(tmp.path(), FolderUse::listing, ec);
    std::vector<std::string> listed;
    for (const FolderEntry& entry : list_folder(folder, ec))
        listed.push_back(entry.name);
    ASSERT_FALSE(ec) << ec.message();
    std::sort(listed.begin(), listed.end());
    // Comparing sorted vectors finds a name listed twice as well as one left out; a set would hide
    // the duplicate.
    EXPECT_EQ(listed, made);
}

TEST(PlatformFolders, MakesAFolderOnceAndRemovesOnlyAnEmptyOne) {
    const TempDir tmp;
    std::error_code ec;
    const FileHandle parent = open_folder(tmp.path(), FolderUse::pass_through, ec);
    write_bytes(tmp.path() / "file", "x");
    EXPECT_TRUE(make_folder_in(parent, "made", ec)) << ec.message();
    EXPECT_TRUE(fs::is_directory(tmp.path() / "made"));
    // A name is taken whether a folder or a file holds it, and both must give the same error.
    for (const char* taken : {"made", "file"}) {
        EXPECT_FALSE(make_folder_in(parent, taken, ec)) << taken;
        EXPECT_EQ(ec, std::errc::file_exists) << taken << ": " << ec.message();
    }
    fs::create_directory(tmp.path() / "full");
    write_bytes(tmp.path() / "full" / "kept.jpg", "x");
    EXPECT_FALSE(remove_empty_folder_in(parent, "full", ec));
    EXPECT_FALSE(remove_empty_folder(tmp.path() / "full", ec));
    EXPECT_FALSE(remove_empty_folder_in(parent, "file", ec));
    EXPECT_FALSE(remove_empty_folder(tmp.path() / "file", ec));
    // Proves that the four refusals above removed nothing, neither the full folder nor the plain
    // file.
    EXPECT_EQ(names_in(tmp.path()), (std::vector<std::string>{"file", "full", "made"}));
    EXPECT_EQ(names_in(tmp.path() / "full"), std::vector<std::string>{"kept.jpg"});

    EXPECT_TRUE(remove_empty_folder_in(parent, "made", ec)) << ec.message();
    // Once emptied, "full" can be removed by the same call that was refused before, so its content
    // was the only obstacle.
    fs::remove(tmp.path() / "full" / "kept.jpg");
    EXPECT_TRUE(remove_empty_folder(tmp.path() / "full", ec)) << ec.message();
    EXPECT_EQ(names_in(tmp.path()), std::vector<std::string>{"file"});
}

// Outputs are written by a path to the open folder: whatever is given must keep leading there once
// the folder's own name has gone to another (where the system cannot tell, nothing is given).
TEST(PlatformFolders, APathToAnOpenFolderLeadsToItAfterARename) {
    const TempDir tmp;
    fs::create_directory(tmp.path() / utf8("Été 2026"));
    std::error_code ec;
    const FileHandle folder =
        open_folder(tmp.path() / utf8("Été 2026"), FolderUse::pass_through, ec);
    ASSERT_FALSE(ec) << ec.message();
    const auto own = status_of(folder, ec)->identity;
    // The handle stays open across the rename. On Windows this works only if the folder was opened
    // with deletion shared; otherwise fs::rename would throw.
    fs::rename(tmp.path() / utf8("Été 2026"), tmp.path() / "renamed");
    // A new folder takes the old name, so a path merely remembered from opening would lead to this
    // one and fail the identity check.
    fs::create_directory(tmp.path() / utf8("Été 2026"));
    const auto path = path_to_open_folder(folder);
    if (path) {
        EXPECT_EQ(identity_of(*path), own) << utf8_of(*path);
    }
    // Before the rename, the folder's own path at least.
    const FileHandle other = open_folder(tmp.path() / utf8("Été 2026"), FolderUse::listing, ec);
    const auto other_path = path_to_open_folder(other);
    // Having no path is accepted after a rename, but not here, where the folder still has the name
    // it was opened by.
    ASSERT_TRUE(other_path.has_value());
    EXPECT_EQ(identity_of(*other_path), status_of(other, ec)->identity);
}

// Whatever the file system here does with letter case, the probe says it, and leaves nothing.
TEST(PlatformCaseFolding, AgreesWithTheFolderAndLeavesNothingBehind) {
    const TempDir tmp;
    write_bytes(tmp.path() / "probe.jpg", "x");
    // Found out at run time, since case may matter or not depending on the file system that holds
    // the scratch folder.
    const bool folds = fs::exists(tmp.path() / "PROBE.JPG");
    EXPECT_EQ(folder_folds_case(tmp.path()), folds);
    EXPECT_EQ(names_in(tmp.path()), std::vector<std::string>{"probe.jpg"});
    // A folder that cannot be probed counts as one where case matters.
    EXPECT_FALSE(folder_folds_case(tmp.path() / "missing"));
}

}  // namespace
}  // namespace tolvane::platform
