#include "settings_file.h"

#include <optional>

#include "atomic_file.h"
#include "platform/environment.h"
#include "platform/user_folders.h"
#include "settings_read.h"

namespace tolvane {
namespace {

bool is_hex_digit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Accepts exactly "#" and six hex digits in either case: "#1a2B3c" passes, while "#fff" and
// "1a2B3c" do not.
bool is_colour_text(const std::string& text) {
    if (text.size() != 7 || text[0] != '#')
        return false;
    for (size_t i = 1; i < text.size(); ++i) {
        if (!is_hex_digit(text[i]))
            return false;
    }
    return true;
}

// The stored text of `key`, or nothing when the member is missing or not a text.
std::optional<std::string> stored_text(const Settings& cfg, const std::string& key) {
    const auto found = cfg.find(key);
    if (found == cfg.end() || !found->second.is_string())
        return std::nullopt;
    return found->second.get<std::string>();
}

}  // namespace

std::filesystem::path _config_dir() {
    if (auto appdata = platform::environment_path("APPDATA"))
        return *appdata / "Tolvane";
    if (auto support = platform::application_support_folder())
        return *support / "Tolvane";
    // No home at all: the settings land beside the working folder rather than nowhere.
    return platform::home_folder() / ".tolvane";
}

std::filesystem::path CONFIG_PATH() {
    return _config_dir() / "config.json";
}

std::filesystem::path PRESETS_PATH() {
    return _config_dir() / "presets.json";
}

Settings load_config() {
    const auto text = read_settings_file(CONFIG_PATH());
    if (!text)
        return {};
    return parse_config(*text);
}

Settings parse_config(std::string_view text) {
    nlohmann::json parsed =
        nlohmann::json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
    if (!parsed.is_object())
        return {};
    Settings cfg;
    // Moved rather than copied: a copy recurses once per level of nesting.
    for (auto& [key, value] : parsed.items())
        cfg.emplace(key, std::move(value));
    return cfg;
}

std::string config_text(const Settings& cfg) {
    // dump with ensure_ascii gives the \u escapes (surrogate pairs beyond the basic plane).
    const auto member = [&](const char* key) {
        // Both members must be in cfg, because at throws for a missing one. The result is a single
        // line such as {"lang": "fr", "bg_color": "#FFFFFF"}.
        return std::string("\"") + key + "\": " + cfg.at(key).dump(-1, ' ', true);
    };
    return "{" + member("lang") + ", " + member("bg_color") + "}";
}

void save_config(const Settings& cfg) {
    try {
        // The text is built inside the try as well, so a missing member or a failed dump is
        // swallowed like a disk error and the old file stays.
        write_file_atomically(CONFIG_PATH(), config_text(cfg));
    } catch (...) {
        // Losing the remembered language or colour is not worth interrupting the user for.
    }
}

std::filesystem::path resource_path(const std::filesystem::path& rel) {
    std::filesystem::path folder;
    if (const auto program = platform::program_file()) {
        folder = program->parent_path();
    } else {
        std::error_code ec;
        folder = std::filesystem::current_path(ec);
    }
    return folder / rel;
}

std::string settings_lang(const Settings& cfg, std::string_view detected) {
    const auto lang = stored_text(cfg, "lang");
    // An optional without a value equals no text, so a missing member falls through like an
    // unknown language. The detected language is returned unchecked.
    if (lang == "fr" || lang == "en")
        return *lang;
    return std::string(detected);
}

std::string settings_bg_color(const Settings& cfg) {
    const auto colour = stored_text(cfg, "bg_color");
    if (colour && is_colour_text(*colour))
        return *colour;
    return "#FFFFFF";
}

}  // namespace tolvane
