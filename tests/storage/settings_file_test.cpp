/*
 * Checks where the settings folder is found, how its config file is read and written, and that a
 * resource path leads into the program's folder. The fixture tests share a scratch folder that
 * APPDATA leads to, so the load and save functions meet the files placed there by hand. Loading
 * and validating are separate steps: load_config returns members as they stand, and the settings_
 * functions then choose between a member and its default.
 */
#include "storage/settings_file.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "scratch_settings.h"
#include "test_support.h"

namespace tolvane {
namespace {

using testing::listing;
using testing::read_file;
using testing::ScopedEnv;
using testing::TempDir;
using testing::write_file;

// The expected folder when APPDATA gives nothing. Windows takes the second branch too, so
// /home/someone gives /home/someone/.tolvane there as well.
std::filesystem::path home_rule(const std::filesystem::path& home) {
#ifdef __APPLE__
    return home / "Library" / "Application Support" / "Tolvane";
#else
    return home / ".tolvane";
#endif
}

TEST(ConfigDir, FollowsAppdataThenTheHomeFolder) {
    const struct {
        std::optional<std::string> appdata;
        std::filesystem::path expected;
    } cases[] = {
        {"/data/roaming", "/data/roaming/Tolvane"},
        {"", home_rule("/home/someone")},
        {{}, home_rule("/home/someone")},
    };
    // The variable that names the home folder: USERPROFILE on Windows, HOME elsewhere.
    const bool windows = std::filesystem::path::preferred_separator == '\\';
    const ScopedEnv home(windows ? "USERPROFILE" : "HOME", "/home/someone");
    for (const auto& c : cases) {
        // Set anew for each row, so the folder has to be worked out on each call: a result
        // remembered from the first row would fail the second.
        const ScopedEnv appdata("APPDATA", c.appdata);
        EXPECT_EQ(_config_dir(), c.expected) << c.appdata.value_or("(unset)");
        EXPECT_EQ(CONFIG_PATH(), c.expected / "config.json");
        EXPECT_EQ(PRESETS_PATH(), c.expected / "presets.json");
    }
}

using SettingsFile = testing::ScratchSettings;

TEST_F(SettingsFile, ReadsWhatItCanAndFallsBackForTheRest) {
    // `expected` is the whole map as loaded. Broken JSON gives an empty map, and so does whole
    // JSON that is not an object, such as the array and the bare string. An unusable value stays
    // in the map: "de" is loaded as it is, and only settings_lang turns it down for the fallback.
    const struct {
        std::optional<std::string> content;
        Settings expected;
        const char* lang;
        // Only # and six hexadecimal digits, of either case, pass. Refused are one digit short,
        // one digit over, and FFFFFF0, which has the right length of seven but no #.
        const char* bg_color;
    } cases[] = {
        {std::nullopt, {}, "fr", "#FFFFFF"},
        {"", {}, "fr", "#FFFFFF"},
        {"not json", {}, "fr", "#FFFFFF"},
        {R"({"lang": "en")", {}, "fr", "#FFFFFF"},
        {R"(["lang", "en"])", {}, "fr", "#FFFFFF"},
        {R"("en")", {}, "fr", "#FFFFFF"},
        {R"({"lang": "en"})", {{"lang", "en"}}, "en", "#FFFFFF"},
        {R"({"lang": "fr", "bg_color": "#12abEF"})",
         {{"lang", "fr"}, {"bg_color", "#12abEF"}},
         "fr",
         "#12abEF"},
        {R"({"lang": null, "bg_color": "#000000"})",
         {{"lang", nullptr}, {"bg_color", "#000000"}},
         "fr",
         "#000000"},
        {R"({"lang": ""})", {{"lang", ""}}, "fr", "#FFFFFF"},
        {R"({"lang": "de", "bg_color": "red"})",
         {{"lang", "de"}, {"bg_color", "red"}},
         "fr",
         "#FFFFFF"},
        {R"({"lang": 1, "bg_color": "#12345"})",
         {{"lang", 1}, {"bg_color", "#12345"}},
         "fr",
         "#FFFFFF"},
        {R"({"lang": "EN", "bg_color": "#1234567"})",
         {{"lang", "EN"}, {"bg_color", "#1234567"}},
         "fr",
         "#FFFFFF"},
        {R"({"bg_color": "FFFFFF0", "size": [1, 2]})",
         {{"bg_color", "FFFFFF0"}, {"size", {1, 2}}},
         "fr",
         "#FFFFFF"},
    };
    for (const auto& c : cases) {
        std::filesystem::remove_all(folder_);
        if (c.content)
            store("config.json", *c.content);
        const Settings cfg = load_config();
        const std::string shown = c.content.value_or("(no file)");
        EXPECT_EQ(cfg, c.expected) << shown;
        EXPECT_EQ(settings_lang(cfg, "fr"), c.lang) << shown;
        EXPECT_EQ(settings_bg_color(cfg), c.bg_color) << shown;
    }
}

TEST_F(SettingsFile, ReadsAFileWithADeeplyNestedMember) {
    // Copying such a member out of the parsed file recursed once per level, past the end of the
    // stack. The map is not compared or printed whole, which would recurse the same way.
    const size_t depth = 500000;
    // The deep member lies between the other two, so bg_color can be found only by a reader that
    // gets through all 500000 levels and carries on after them.
    store("config.json", R"({"lang": "fr", "deep": )" + std::string(depth, '[') +
                             std::string(depth, ']') + R"(, "bg_color": "#000000"})");
    const Settings cfg = load_config();
    EXPECT_EQ(cfg.size(), 3u);
    EXPECT_EQ(settings_lang(cfg, "en"), "fr");
    EXPECT_EQ(settings_bg_color(cfg), "#000000");
}

TEST_F(SettingsFile, WritesTheOneLineFormExactly) {
    // Extra members are left out, and lang comes before bg_color whatever the order given.
    // Characters outside ASCII are escaped, those beyond U+FFFF as a surrogate pair: U+1F600 less
    // 0x10000 is 0xF600, whose upper ten bits, 0x3D, give d83d and lower ten, 0x200, give de00.
    // Values are not validated here, so an empty colour is written too.
    const struct {
        Settings cfg;
        const char* expected;
    } cases[] = {
        {{{"lang", "en"}, {"bg_color", "#FFFFFF"}}, R"({"lang": "en", "bg_color": "#FFFFFF"})"},
        {{{"bg_color", "#0a0B0c"}, {"lang", "fr"}, {"extra", 1}},
         R"({"lang": "fr", "bg_color": "#0a0B0c"})"},
        {{{"lang", "é"}, {"bg_color", "#FFFFFF"}}, R"({"lang": "\u00e9", "bg_color": "#FFFFFF"})"},
        {{{"lang", "\U0001F600"}, {"bg_color", "x\u20ACy"}},
         R"({"lang": "\ud83d\ude00", "bg_color": "x\u20acy"})"},
        {{{"lang", "a\"b\\c\n"}, {"bg_color", ""}}, R"({"lang": "a\"b\\c\n", "bg_color": ""})"},
    };
    for (const auto& c : cases) {
        // A longer earlier file must not show through after the rewrite.
        store("config.json", std::string(200, ' ') + "{}");
        save_config(c.cfg);
        EXPECT_EQ(read_file(CONFIG_PATH()), c.expected);
        EXPECT_EQ(listing(folder_), "config.json\n");
    }
}

TEST_F(SettingsFile, ReadsBackWhatItWrote) {
    save_config({{"lang", "fr"}, {"bg_color", "#336699"}});
    const Settings cfg = load_config();
    // The fallback and the default colour differ from what was saved, so both values must have
    // come from the file.
    EXPECT_EQ(settings_lang(cfg, "en"), "fr");
    EXPECT_EQ(settings_bg_color(cfg), "#336699");
}

TEST_F(SettingsFile, CreatesTheFolderWithItsParents) {
    // Replaces the fixture's APPDATA, so the settings folder is no longer folder_ and three levels
    // of folders have to be created.
    const ScopedEnv appdata("APPDATA", (tmp_.path() / "not" / "yet").string());
    save_config({{"lang", "en"}, {"bg_color", "#FFFFFF"}});
    EXPECT_EQ(read_file(tmp_.path() / "not" / "yet" / "Tolvane" / "config.json"),
              R"({"lang": "en", "bg_color": "#FFFFFF"})");
}

TEST_F(SettingsFile, FailsSilentlyWhenTheFolderIsARegularFile) {
    write_file(folder_, "not a folder");
    EXPECT_NO_THROW(save_config({{"lang", "en"}, {"bg_color", "#FFFFFF"}}));
    EXPECT_EQ(listing(tmp_.path()), "Tolvane\n");
    EXPECT_EQ(read_file(folder_), "not a folder");

    // Now the regular file stands higher up the path, so the parent folders cannot be created
    // either.
    const ScopedEnv appdata("APPDATA", (folder_ / "below").string());
    EXPECT_NO_THROW(save_config({{"lang", "en"}, {"bg_color", "#FFFFFF"}}));
    EXPECT_EQ(listing(tmp_.path()), "Tolvane\n");
    EXPECT_EQ(read_file(folder_), "not a folder");
}

TEST_F(SettingsFile, KeepsThePreviousFileWhenTheSettingsCannotBeWritten) {
    const std::string previous = R"({"lang": "fr", "bg_color": "#000000"})";
    // A write needs both members, and \xFF is not valid UTF-8, so it has no JSON form. A save that
    // emptied the file before finding this out would lose the previous settings.
    const Settings unwritable[] = {
        {{"lang", "en"}},
        {{"bg_color", "#FFFFFF"}},
        {{"lang", "\xFF"}, {"bg_color", "#FFFFFF"}},
    };
    for (const auto& cfg : unwritable) {
        store("config.json", previous);
        EXPECT_NO_THROW(save_config(cfg));
        EXPECT_EQ(read_file(CONFIG_PATH()), previous);
        EXPECT_EQ(listing(folder_), "config.json\n");
    }
}

TEST(ResourcePath, PointsIntoTheProgramsOwnFolderWhateverTheCurrentFolder) {
    const TempDir tmp;
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(tmp.path());
    const auto path = resource_path(STORAGE_TESTS_FILE_NAME);
    // Put back before the checks, so that the current folder is not the scratch folder when tmp
    // goes out of scope.
    std::filesystem::current_path(previous);
    EXPECT_TRUE(path.is_absolute()) << path;
    EXPECT_TRUE(std::filesystem::is_regular_file(path)) << path;
    EXPECT_EQ(path.filename(), STORAGE_TESTS_FILE_NAME);
}

}  // namespace
}  // namespace tolvane
