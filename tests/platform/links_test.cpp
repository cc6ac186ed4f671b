#include <gtest/gtest.h>

#include <string>

#include "links.h"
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
using testing::utf8;
using testing::write_bytes;

const FolderEntry* entry_named(const std::vector<FolderEntry>& entries, const std::string& name) {
    for (const FolderEntry& entry : entries) {
        if (entry.name == name)
            return &entry;
    }
    return nullptr;
}

// A link to a folder is listed as a link, and never entered from its parent, whatever the way it
// is entered for; the user may still name it as the folder to start from.
TEST(PlatformLinks, AFolderLinkIsListedAsSuchAndNeverEntered) {
    const TempDir tmp;
    const auto real = tmp.path() / utf8("Été 2026");
    fs::create_directory(real);
    write_bytes(real / "inside.jpg", "x");
    if (!testing::make_folder_link(real, tmp.path() / "way in"))
        GTEST_SKIP() << "this system makes no link to a folder here";

    std::error_code ec;
    const FileHandle parent = open_folder(tmp.path(), FolderUse::listing, ec);
    const std::vector<FolderEntry> entries = list_folder(parent, ec);
    ASSERT_FALSE(ec) << ec.message();
    ASSERT_NE(entry_named(entries, "way in"), nullptr);
    EXPECT_EQ(entry_named(entries, "way in")->kind, FileKind::link);
    EXPECT_EQ(status_in(parent, "way in", Links::not_followed, ec)->kind, FileKind::link);
    EXPECT_EQ(status_of(tmp.path() / "way in", Links::not_followed, ec)->kind, FileKind::link);
    EXPECT_EQ(status_of(tmp.path() / "way in", Links::followed, ec)->kind, FileKind::folder);

    for (const FolderUse use : {FolderUse::pass_through, FolderUse::listing}) {
        EXPECT_FALSE(enter_folder(parent, "way in", use, ec).is_open());
        EXPECT_EQ(ec, FileErrc::not_a_folder_here) << ec.message();
    }
    const FileHandle named = open_folder(tmp.path() / "way in", FolderUse::listing, ec);
    ASSERT_TRUE(named.is_open()) << ec.message();
    EXPECT_EQ(status_of(named, ec)->identity, identity_of(real));

    // Removing what stands in a folder's place never removes the link, nor what it leads to.
    EXPECT_FALSE(remove_empty_folder_in(parent, "way in", ec));
    EXPECT_FALSE(remove_empty_folder(tmp.path() / "way in", ec));
    EXPECT_EQ(status_of(tmp.path() / "way in", Links::not_followed, ec)->kind, FileKind::link);
    EXPECT_TRUE(fs::exists(real / "inside.jpg"));
}

// A source may itself be a link to a file, as the listing allows.
TEST(PlatformLinks, AFileLinkIsListedAsSuchAndReadThrough) {
    const TempDir tmp;
    write_bytes(tmp.path() / "a.jpg", "through");
    if (!testing::make_file_link(tmp.path() / "a.jpg", tmp.path() / "link.jpg"))
        GTEST_SKIP() << "this system makes no link to a file here";

    std::error_code ec;
    const FileHandle parent = open_folder(tmp.path(), FolderUse::listing, ec);
    const std::vector<FolderEntry> entries = list_folder(parent, ec);
    ASSERT_NE(entry_named(entries, "link.jpg"), nullptr);
    EXPECT_EQ(entry_named(entries, "link.jpg")->kind, FileKind::link);
    const auto target = status_in(parent, "link.jpg", Links::followed, ec);
    ASSERT_TRUE(target.has_value()) << ec.message();
    EXPECT_EQ(target->kind, FileKind::regular);
    EXPECT_EQ(target->size, 7u);
    EXPECT_EQ(target->identity, identity_of(tmp.path() / "a.jpg"));
    const OpenedFile by_name = open_for_reading_in(parent, "link.jpg", ec);
    EXPECT_EQ(by_name.size, 7u) << ec.message();
    const OpenedFile by_path = open_for_reading(tmp.path() / "link.jpg", ec);
    EXPECT_EQ(by_path.size, 7u) << ec.message();
}

}  // namespace
}  // namespace tolvane::platform
