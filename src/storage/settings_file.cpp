#include "settings_file.h"

#include <cstdlib>
#include <optional>
#include <vector>

#include "atomic_file.h"
#include "settings_read.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <pwd.h>
#include <unistd.h>
#endif
#ifdef __APPLE__
#include <mach-o/dyld.h>
#endif

namespace tolvane {
namespace {

// A variable that is set and not empty, as a path in the platform's own encoding.
std::optional<std::filesystem::path> env_path(const char* name) {
#ifdef _WIN32
    const std::wstring wide_name(name, name + std::char_traits<char>::length(name));
    const wchar_t* value = _wgetenv(wide_name.c_str());
    if (value == nullptr || *value == L'\0')
        return std::nullopt;
#else
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0')
        return std::nullopt;
#endif
    return std::filesystem::path(value);
}

std::filesystem::path home_dir() {
#ifdef _WIN32
    if (auto profile = env_path("USERPROFILE"))
        return *profile;
    const auto drive = env_path("HOMEDRIVE");
    const auto path = env_path("HOMEPATH");
    if (drive && path)
        return *drive / *path;
#else
    if (auto home = env_path("HOME"))
        return *home;
    if (const passwd* entry = getpwuid(getuid()); entry != nullptr && entry->pw_dir != nullptr) {
        return entry->pw_dir;
    }
#endif
    // No home at all: the settings land beside the working folder rather than nowhere.
    return {};
}

std::optional<std::filesystem::path> executable_path() {
#if defined(_WIN32)
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0)
            return std::nullopt;
        if (length < buffer.size())
            return std::filesystem::path(buffer.data());
        buffer.resize(buffer.size() * 2);
    }
#elif defined(__APPLE__)
    uint32_t size = 0;
    _NSGetExecutablePath(nullptr, &size);
    std::vector<char> buffer(size + 1);
    if (_NSGetExecutablePath(buffer.data(), &size) != 0)
        return std::nullopt;
    std::error_code ec;
    auto path = std::filesystem::weakly_canonical(buffer.data(), ec);
    if (ec)
        return std::nullopt;
    return path;
#elif defined(__linux__)
    std::error_code ec;
    auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec)
        return std::nullopt;
    return path;
#else
    return std::nullopt;
#endif
}

bool is_hex_digit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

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
    if (auto appdata = env_path("APPDATA"))
        return *appdata / "Tolvane";
#ifdef __APPLE__
    return home_dir() / "Library" / "Application Support" / "Tolvane";
#else
    return home_dir() / ".tolvane";
#endif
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
        return std::string("\"") + key + "\": " + cfg.at(key).dump(-1, ' ', true);
    };
    return "{" + member("lang") + ", " + member("bg_color") + "}";
}

void save_config(const Settings& cfg) {
    try {
        write_file_atomically(CONFIG_PATH(), config_text(cfg));
    } catch (...) {
        // Losing the remembered language or colour is not worth interrupting the user for.
    }
}

std::filesystem::path resource_path(const std::filesystem::path& rel) {
    std::filesystem::path folder;
    if (const auto program = executable_path()) {
        folder = program->parent_path();
    } else {
        std::error_code ec;
        folder = std::filesystem::current_path(ec);
    }
    return folder / rel;
}

std::string settings_lang(const Settings& cfg, std::string_view detected) {
    const auto lang = stored_text(cfg, "lang");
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
