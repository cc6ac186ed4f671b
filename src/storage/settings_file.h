#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace tolvane {

// The settings file's members as read; empty when nothing could be read.
using Settings = std::map<std::string, nlohmann::json>;

// The per-user settings folder: APPDATA/Tolvane when APPDATA is set and not empty, else
// ~/Library/Application Support/Tolvane on macOS and ~/.tolvane elsewhere. Nothing is created.
std::filesystem::path _config_dir();

// Worked out from the environment at each call, so that a changed APPDATA or home folder applies.
std::filesystem::path CONFIG_PATH();
std::filesystem::path PRESETS_PATH();

// The settings file's top-level object; any failure (no file, one read_settings_file refuses,
// invalid JSON, a top level that is not an object) gives an empty map.
Settings load_config();

// The top-level object of a settings file's text; invalid JSON or a top level that is not an
// object gives an empty map.
Settings parse_config(std::string_view text);

// Rewrites the settings file from cfg's "lang" and "bg_color" as one line,
// {"lang": "en", "bg_color": "#FFFFFF"}, with non-ASCII characters as \u escapes. Every failure
// (a missing member included) is ignored: the previous file, or none, stays in place.
void save_config(const Settings& cfg);

// The line save_config writes. Throws std::out_of_range for a missing member and
// nlohmann::json::exception for a text that is not valid UTF-8.
std::string config_text(const Settings& cfg);

// The folder of the running program joined with rel (the current folder when the program file
// cannot be found).
std::filesystem::path resource_path(const std::filesystem::path& rel);

// The language to start in: the stored "lang" when it is "fr" or "en", else `detected`.
std::string settings_lang(const Settings& cfg, std::string_view detected);

// The background colour to start with: the stored "bg_color" when it is "#" and six hexadecimal
// digits, else "#FFFFFF" (any other text would make every padded conversion fail).
std::string settings_bg_color(const Settings& cfg);

}  // namespace tolvane
