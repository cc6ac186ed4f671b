#pragma once

// What a settings folder may hold in a file's place besides the file, for the tests that check
// that each gives the file's defaults, as a missing file does, and that none stops the program.
#include <filesystem>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "storage/settings_read.h"
#include "test_support.h"

namespace tolvane::testing {

struct HostileEntry {
    const char* what;
    // Puts it at `path`, in a folder that exists; `valid` is a text the file would be read from,
    // for the entries that spoil one.
    void (*make)(const std::filesystem::path& path, const std::string& valid);
};

// What only this system lets a test put there (pipes, devices, links), from its own file.
std::vector<HostileEntry> system_hostile_entries();

inline const std::vector<HostileEntry>& hostile_entries() {
    namespace fs = std::filesystem;
    static const std::vector<HostileEntry> entries = [] {
        std::vector<HostileEntry> all = system_hostile_entries();
        const HostileEntry everywhere[] = {
            {"a folder",
             [](const fs::path& path, const std::string&) { fs::create_directory(path); }},
            {"a sparse file of 3 GiB",
             [](const fs::path& path, const std::string& valid) {
                 write_file(path, valid);
                 fs::resize_file(path, std::uintmax_t{3} << 30);
             }},
            {"a file one byte over the limit",
             [](const fs::path& path, const std::string& valid) {
                 write_file(path, valid + std::string(SETTINGS_FILE_LIMIT + 1 - valid.size(), ' '));
             }},
            {"a file that is not UTF-8",
             [](const fs::path& path, const std::string& valid) {
                 // Within a text, where JSON would take any character.
                 write_file(path, "{\"x\": \"caf\xE9\", " + valid.substr(1));
             }},
        };
        all.insert(all.end(), std::begin(everywhere), std::end(everywhere));
        return all;
    }();
    return entries;
}

// The three files of the settings folder with a text each would be read from.
struct SettingsFileSample {
    const char* name;
    std::string valid;
};

inline const std::vector<SettingsFileSample>& settings_file_samples() {
    static const std::vector<SettingsFileSample> samples = {
        {"config.json", R"({"lang": "fr", "bg_color": "#000000"})"},
        {"presets.json", R"({"Mine": [111, 222]})"},
        {"recent.json",
         R"({"sources": ["/photos"], "destinations": ["/out"], "window": {"width": 900, )"
         R"("height": 1000}, "more_options": true})"},
    };
    return samples;
}

}  // namespace tolvane::testing
