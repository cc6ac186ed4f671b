/*
 * Reads settings files that are missing, too large or not regular files at all. The first tests
 * call read_settings_file directly, where nullopt means that nothing could be read. The later ones
 * go through the loaders of the config, presets and recent files: a hostile entry put in a file's
 * place must give the same text as no file. The last test follows an unreadable presets file as it
 * is kept aside and a new one is saved.
 */
#include "storage/settings_read.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "../platform/links.h"
#include "hostile_settings.h"
#include "scratch_settings.h"
#include "storage/presets.h"
#include "storage/recent_state.h"
#include "storage/settings_file.h"
#include "test_support.h"

namespace tolvane {
namespace {

namespace fs = std::filesystem;

using testing::hostile_entries;
using testing::listing;
using testing::settings_file_samples;
using testing::TempDir;
using testing::write_file;

TEST(ReadSettingsFile, GivesNothingForWhatCannotBeRead) {
    const TempDir tmp;
    fs::create_directories(tmp.path() / "folder.json");
    EXPECT_EQ(read_settings_file(tmp.path() / "folder.json"), std::nullopt);
    EXPECT_EQ(read_settings_file(tmp.path() / "missing.json"), std::nullopt);
    // An empty file can be read, so it gives an empty string, not nullopt.
    write_file(tmp.path() / "empty.json", "");
    EXPECT_EQ(read_settings_file(tmp.path() / "empty.json"), "");
}

TEST(ReadSettingsFile, ReadsUpToItsLimitAndNoFurther) {
    const TempDir tmp;
    write_file(tmp.path() / "ten.json", "0123456789");
    EXPECT_EQ(read_settings_file(tmp.path() / "ten.json", 10), "0123456789");
    // One byte over the limit gives nothing, not the first nine bytes.
    EXPECT_EQ(read_settings_file(tmp.path() / "ten.json", 9), std::nullopt);
}

TEST(ReadSettingsFile, TakesALinkToARegularFileOutsideTheFolder) {
    const TempDir tmp;
    write_file(tmp.path() / "elsewhere.json", "{}");
    fs::create_directory(tmp.path() / "settings");
    if (!testing::make_file_link(tmp.path() / "elsewhere.json",
                                 tmp.path() / "settings" / "config.json"))
        GTEST_SKIP() << "this system makes no link to a file here";
    EXPECT_EQ(read_settings_file(tmp.path() / "settings" / "config.json"), "{}");
}

// Each file of the settings folder as its loader reads it, written out whole, to compare what
// was read with the defaults and with the sample.
struct Loader {
    const char* name;
    // Reads the folder anew at each call, so a test can change the file between calls and compare
    // the texts.
    std::string (*loaded)();
};

const Loader loaders[] = {
    {"config.json",
     [] {
         const Settings cfg = load_config();
         // The size shows members that neither accessor reports.
         return settings_lang(cfg, "detected") + " " + settings_bg_color(cfg) + " " +
                std::to_string(cfg.size());
     }},
    {"presets.json",
     [] {
         const PresetsRead read = read_presets("en");
         return presets_json(read.presets);
     }},
    {"recent.json", [] { return recent_json(load_recent()); }},
};

std::string sample_of(const std::string& name) {
    for (const auto& sample : settings_file_samples()) {
        if (sample.name == name)
            return sample.valid;
    }
    throw std::logic_error("no sample for " + name);
}

using SettingsFolder = testing::ScratchSettings;

TEST_F(SettingsFolder, EveryFileGivesItsDefaultsForWhatCannotBeItsText) {
    for (const Loader& loader : loaders) {
        fs::remove_all(folder_);
        // Taken with the folder removed, so these are the defaults of a missing file.
        const std::string defaults = loader.loaded();
        const std::string valid = sample_of(loader.name);
        store(loader.name, valid);
        const std::string read = loader.loaded();
        // If both texts were equal, the checks below would pass even for a hostile entry that had
        // been read.
        ASSERT_NE(read, defaults) << loader.name << ": the sample must differ from the defaults";
        // The largest file read: the sample with blanks up to the limit.
        store(loader.name, valid + std::string(SETTINGS_FILE_LIMIT - valid.size(), ' '));
        // Blanks after a JSON value change nothing, and a file of exactly the limit is still read.
        EXPECT_EQ(loader.loaded(), read) << loader.name << " of exactly the limit";

        for (const auto& entry : hostile_entries()) {
            fs::remove_all(folder_);
            fs::create_directories(folder_);
            entry.make(folder_ / loader.name, valid);
            EXPECT_EQ(loader.loaded(), defaults) << loader.name << " as " << entry.what;
        }
    }
}

TEST_F(SettingsFolder, AnUnreadablePresetsFileIsKeptBesideWithoutReadingIt) {
    const Presets mine = {{"New", {1, 2}}};
    for (const auto& entry : hostile_entries()) {
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        entry.make(PRESETS_PATH(), sample_of("presets.json"));
        // Taken before the file is kept, and of the entry itself, so a link counts as a link and
        // not as its target.
        const fs::file_type type = fs::symlink_status(PRESETS_PATH()).type();
        const fs::path kept = keep_presets_file();
        EXPECT_EQ(kept, folder_ / "presets.json.bak") << entry.what;
        EXPECT_EQ(fs::symlink_status(kept).type(), type) << entry.what;
        // Only what the presets could have been read from is copied: a pipe or a device would be
        // read without end, a file of gigabytes would fill the disk.
        if (fs::symlink_status(PRESETS_PATH()).type() != fs::file_type::not_found) {
            // The original is still in its place, so it was copied, not moved.
            EXPECT_TRUE(fs::is_regular_file(kept)) << entry.what;
            EXPECT_LE(fs::file_size(kept), SETTINGS_FILE_LIMIT) << entry.what;
            EXPECT_EQ(testing::read_file(kept), testing::read_file(PRESETS_PATH())) << entry.what;
        }
        save_presets(mine);
        EXPECT_EQ(load_presets("en"), mine) << entry.what;
        // symlink_status does not follow links, so a save that wrote through a link left in place
        // would fail here.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(PRESETS_PATH()))) << entry.what;
    }
}

}  // namespace
}  // namespace tolvane
