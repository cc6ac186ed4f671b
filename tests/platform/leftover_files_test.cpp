// What a killed run leaves of a file it was writing is removed by the next one; what a run in
// progress is writing, in this process or another, never is.
#include "platform/leftover_files.h"

#include "platform/file_io.h"
#include "platform/new_file.h"
#include "platform/utf8_paths.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "file_inspection.h"
#include "test_support.h"

namespace tolvane::platform {
namespace {

namespace fs = std::filesystem;
using testing::listing;
using testing::read_file;
using testing::TempDir;
using testing::write_file;

TEST(LeftoverFiles, AreKnownByTheirNameAlone) {
    const struct {
        const char* name;
        bool leftover;
    } cases[] = {
        {".tolvane-abc123", true},
        {".tolvane-A1b2C3", true},
        {".tolvane-abc12", false},
        {".tolvane-abc1234", false},
        {"tolvane-abc123", false},
        {".tolvane-ab-123", false},
        {".tolvane-case-abcdefghijkl", false},
        {".Tolvane-abc123", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(is_leftover_name(c.name), c.leftover) << c.name;
    std::set<std::string> drawn;
    for (int i = 0; i < 50; ++i) {
        const std::string name = random_leftover_name();
        EXPECT_TRUE(is_leftover_name(name)) << name;
        drawn.insert(name);
    }
    EXPECT_GT(drawn.size(), 45u);
}

TEST(LeftoverFiles, AKilledRunsAreRemovedAndThoseOfARunInProgressKept) {
    const TempDir dir;
    // What a killed run left: its hidden file, complete or not, held open by no one.
    for (const char* name : {".tolvane-abc123", ".tolvane-XYZ789"}) {
        write_file(dir / name, "half of an image");
        testing::make_hidden(dir / name);
    }
    // Names that only look alike, and a folder of that name, are no one's leftovers.
    for (const char* name : {".tolvane-abc12", ".tolvane-case-abcdefghijkl", "photo.jpg"})
        write_file(dir / name, "theirs");
    fs::create_directory(dir / ".tolvane-folder");
    fs::create_directory(dir / ".tolvane-dir123");
    // Nor a link of that name, wherever it leads (where this system lets a test make one).
    std::error_code no_links;
    fs::create_symlink(dir / "photo.jpg", dir / ".tolvane-link12", no_links);

    // A file another run is writing there: hidden where the file system cannot do otherwise.
    _simulate_file_system_without_links(true);
    auto in_progress = std::make_unique<NewFile>(dir.path());
    _simulate_file_system_without_links(false);
    ASSERT_EQ(in_progress->error(), 0);
    const fs::path writing = path_from_utf8(in_progress->name());
    ASSERT_TRUE(is_leftover_name(utf8_of(writing.filename()))) << in_progress->name();

    remove_leftovers(dir.path());
    std::set<std::string> kept = {
        ".tolvane-abc12",  ".tolvane-case-abcdefghijkl", ".tolvane-dir123",
        ".tolvane-folder", utf8_of(writing.filename()),  "photo.jpg"};
    if (!no_links)
        kept.insert(".tolvane-link12");
    std::set<std::string> found;
    for (const auto& entry : fs::directory_iterator(dir.path()))
        found.insert(utf8_of(entry.path().filename()));
    EXPECT_EQ(found, kept);
    EXPECT_EQ(read_file(dir / "photo.jpg"), "theirs");

    // The run in progress goes on as if nothing happened.
    OpenedByName opened = open_to_rewrite(writing);
    ASSERT_EQ(opened.error, 0);
    ASSERT_EQ(write_some(opened.file.native(), "ours", 4).bytes, 4);
    ASSERT_EQ(close_file(opened.file), 0);
    EXPECT_EQ(in_progress->place(dir / "out.jpg", false).placed, Placed::placed);
    in_progress.reset();
    EXPECT_EQ(read_file(dir / "out.jpg"), "ours");
}

// A folder is looked through once in the life of the process: the leftovers of a killed run are
// there before it starts, never made during it.
TEST(LeftoverFiles, EachFolderIsLookedThroughOnce) {
    const TempDir dir;
    fs::create_directory(dir / "sub");
    write_file(dir / "sub" / ".tolvane-first1", "x");
    remove_leftovers_once(dir / "sub");
    EXPECT_EQ(listing(dir / "sub"), "");
    write_file(dir / "sub" / ".tolvane-later1", "x");
    remove_leftovers_once(dir / "sub");
    remove_leftovers_once(dir.path() / "sub" / ".." / "sub");
    EXPECT_EQ(listing(dir / "sub"), ".tolvane-later1\n");
    remove_leftovers(dir / "sub");
    EXPECT_EQ(listing(dir / "sub"), "");
}

}  // namespace
}  // namespace tolvane::platform
