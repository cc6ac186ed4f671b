/*
 * Checks the lists of recently used folders, the window size and the open state of the extra
 * options, as kept in recent.json. Losing this state is harmless, so neither direction raises an
 * error: loading drops what it cannot use, and saving gives up quietly when the folder cannot take
 * the file. The file tests use a scratch settings folder, while the remember_folder tests work on
 * plain lists in memory. Both sides keep at most ten folders, newest first.
 */
#include "storage/recent_state.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "scratch_settings.h"
#include "test_support.h"

namespace tolvane {
namespace {

using testing::read_file;

using RecentFile = testing::ScratchSettings;

// Fills both lists, the window and the flag with values that differ from an empty state, including
// a quote and an accent that the file must carry, so a lost member shows up in a comparison.
RecentState sample_state() {
    RecentState state;
    state.sources = {"/photos/2024", "/home/zoé/Images", "/mnt/a \"quoted\" name"};
    state.destinations = {"/out"};
    state.window = RecentState::Size{900, 1000};
    state.more_options_open = true;
    return state;
}

TEST_F(RecentFile, RoundTripsThroughTheSettingsFolderBesideTheOtherTwoFiles) {
    store("config.json", R"({"lang": "fr", "bg_color": "#000000"})");
    const RecentState state = sample_state();
    save_recent(state);
    EXPECT_EQ(RECENT_PATH(), folder_ / "recent.json");
    EXPECT_EQ(load_recent(), state);
    // Names outside ASCII are written as they are, and the settings file is not touched.
    EXPECT_NE(read_file(folder_ / "recent.json").find("zoé"), std::string::npos);
    EXPECT_EQ(read_file(folder_ / "config.json"), R"({"lang": "fr", "bg_color": "#000000"})");
}

TEST_F(RecentFile, NoFileGivesEmptyListsAndNoWindowSize) {
    EXPECT_EQ(load_recent(), RecentState{});
}

// A save after a failed load does not build on the damaged text: the next load gives exactly the
// saved state.
TEST_F(RecentFile, DamagedFileGivesTheDefaultsAndIsReplacedWhole) {
    const std::vector<std::string> damaged_texts = {"{\"sources\": [\"/a\"", "[\"/a\"]", "null", "",
                                                    std::string("\xff\xfe{}", 4)};
    for (const std::string& damaged : damaged_texts) {
        store("recent.json", damaged);
        EXPECT_EQ(load_recent(), RecentState{}) << damaged;
        save_recent(sample_state());
        EXPECT_EQ(load_recent(), sample_state()) << damaged;
    }
}

// Each member is judged on its own. In "sources" the number, the null and the empty text go, and
// "/a/" counts as a repeat of "/a". One negative measure discards the whole window size, and the
// text "yes" does not count as true.
TEST_F(RecentFile, KeepsTheMembersItCanReadAndDropsTheRest) {
    store("recent.json", R"({
  "sources": ["/a", 3, null, "/b", "/a/", ""],
  "destinations": "/not/a/list",
  "window": {"width": 800, "height": -5},
  "more_options": "yes",
  "future": {"kept": false}
})");
    const RecentState state = load_recent();
    EXPECT_EQ(state.sources, (std::vector<std::string>{"/a", "/b"}));
    EXPECT_TRUE(state.destinations.empty());
    EXPECT_FALSE(state.window.has_value());
    EXPECT_FALSE(state.more_options_open);
}

// The file lists /f0 to /f13; the first ten stay, and the four at the end, the oldest, are
// dropped.
TEST_F(RecentFile, ReadsAtMostTenFoldersOfEachList) {
    std::string list;
    for (int i = 0; i < 14; ++i)
        list += (i ? ", \"/f" : "\"/f") + std::to_string(i) + "\"";
    store("recent.json", "{\"sources\": [" + list + "], \"destinations\": [" + list + "]}");
    const RecentState state = load_recent();
    ASSERT_EQ(state.sources.size(), 10u);
    EXPECT_EQ(state.sources.front(), "/f0");
    EXPECT_EQ(state.sources.back(), "/f9");
    EXPECT_EQ(state.destinations, state.sources);
}

TEST_F(RecentFile, AFolderThatCannotTakeTheFileLeavesNothingAndRaisesNothing) {
    // The settings folder's place is taken by a file.
    testing::write_file(folder_, "not a folder");
    // Unlike save_presets, this call must return normally; an exception here would fail the test.
    save_recent(sample_state());
    EXPECT_EQ(read_file(folder_), "not a folder");
}

// Twelve folders go in one by one, so /f1 and /f2 fall off the end and the list runs from /f12
// down to /f3.
TEST(RememberFolder, PutsTheNewestFirstOnceAndKeepsTen) {
    std::vector<std::string> folders;
    for (int i = 1; i <= 12; ++i)
        remember_folder(folders, "/f" + std::to_string(i));
    ASSERT_EQ(folders.size(), 10u);
    EXPECT_EQ(folders.front(), "/f12");
    EXPECT_EQ(folders.back(), "/f3");

    // Using an older folder again moves it to the front; the list keeps its length.
    remember_folder(folders, "/f5");
    EXPECT_EQ(folders.size(), 10u);
    EXPECT_EQ(folders[0], "/f5");
    EXPECT_EQ(folders[1], "/f12");
    EXPECT_EQ(std::count(folders.begin(), folders.end(), "/f5"), 1);
}

// Trailing slashes are removed before comparing, and the trimmed spelling replaces the stored one:
// "/a/b//" turns a stored "/a/b/" into "/a/b" at the front. The root stays "/", and an empty path
// changes nothing.
TEST(RememberFolder, TakesOtherSpellingsOfTheSameFolderAsOne) {
    const struct {
        std::vector<std::string> before;
        std::string used;
        std::vector<std::string> after;
    } cases[] = {
        {{"/a/b", "/c"}, "/a/b/", {"/a/b", "/c"}},
        {{"/c", "/a/b/"}, "/a/b//", {"/a/b", "/c"}},
        {{"/c"}, "/", {"/", "/c"}},
        {{"/c"}, "", {"/c"}},
        // Letter case is kept apart, as the file system here keeps it.
        {{"/A"}, "/a", {"/a", "/A"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> folders = c.before;
        remember_folder(folders, c.used);
        EXPECT_EQ(folders, c.after) << "[" << c.used << "]";
    }
}

}  // namespace
}  // namespace tolvane
