#include "presets.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <stdexcept>

#include <glib.h>
#include <nlohmann/json.hpp>

#include "atomic_file.h"
#include "core/text_rules.h"
#include "settings_file.h"
#include "settings_read.h"

namespace tolvane {

Presets::Presets(std::initializer_list<Entry> entries) {
    for (const auto& [name, size] : entries)
        insert_or_assign(name, size);
}

// The linear search keeps names unique without sorting them, because the order of entries_ is
// itself part of the data.
void Presets::insert_or_assign(std::string_view name, PresetSize size) {
    const auto found = std::find_if(entries_.begin(), entries_.end(),
                                    [&](const Entry& entry) { return entry.first == name; });
    if (found != entries_.end()) {
        found->second = size;
    } else {
        entries_.emplace_back(std::string(name), size);
    }
}

bool Presets::erase(std::string_view name) {
    return std::erase_if(entries_, [&](const Entry& entry) { return entry.first == name; }) > 0;
}

// The pointer leads into entries_, so adding or erasing a preset may leave it dangling; use it
// before the next change.
const PresetSize* Presets::find(std::string_view name) const {
    const auto found = std::find_if(entries_.begin(), entries_.end(),
                                    [&](const Entry& entry) { return entry.first == name; });
    return found != entries_.end() ? &found->second : nullptr;
}

// The "en" entry must stay: read_presets falls back on it with at, which throws when the key is
// missing. std::less<> lets a string_view be looked up without building a string.
const std::map<std::string, Presets, std::less<>> DEFAULT_PRESETS = {
    {"fr",
     {
         {"Carré réseaux sociaux", {1080, 1080}},
         {"Story / Reel", {1080, 1920}},
         {"Bannière Facebook", {820, 312}},
         {"Miniature YouTube", {1280, 720}},
     }},
    {"en",
     {
         {"Social square", {1080, 1080}},
         {"Story / Reel", {1080, 1920}},
         {"Facebook cover", {820, 312}},
         {"YouTube thumbnail", {1280, 720}},
     }},
};

namespace {

// "200", " -7 ", "+12": a whole number written in decimal, blanks around it allowed.
std::optional<int> whole_number_text(std::string_view text) {
    text = trim_ascii_blanks(text);
    // from_chars takes a minus sign but no plus sign.
    if (text.size() > 1 && text[0] == '+' && text[1] >= '0' && text[1] <= '9') {
        text.remove_prefix(1);
    }
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::optional<int> whole_number(const nlohmann::ordered_json& value) {
    if (value.is_string())
        return whole_number_text(value.get_ref<const std::string&>());
    // Booleans are not numbers here, although JSON libraries often let them convert.
    if (!value.is_number())
        return std::nullopt;
    // Every int is exact as a double, so one path serves integers and fractions alike.
    const double truncated = std::trunc(value.get<double>());
    // Checked before the cast, since converting a double outside the range of int is undefined.
    // 2147483647.9 is truncated to 2147483647 and passes; 2147483648 is refused.
    if (truncated < std::numeric_limits<int>::min() ||
        truncated > std::numeric_limits<int>::max()) {
        return std::nullopt;
    }
    return static_cast<int>(truncated);
}

}  // namespace

std::optional<Presets> parse_presets(std::string_view text) {
    // With exceptions off, invalid JSON comes back as a discarded value, which is not an object,
    // so the one check below also covers it.
    const auto parsed = nlohmann::ordered_json::parse(text.begin(), text.end(), nullptr,
                                                      /*allow_exceptions=*/false);
    if (!parsed.is_object())
        return std::nullopt;
    Presets presets;
    for (const auto& [name, value] : parsed.items()) {
        if (!value.is_array() || value.size() < 2)
            return std::nullopt;
        // Elements after the second are ignored, and the two may differ in kind: [800.9, " 600 "]
        // gives 800 by 600.
        const auto width = whole_number(value[0]);
        const auto height = whole_number(value[1]);
        if (!width || !height)
            return std::nullopt;
        presets.insert_or_assign(name, {*width, *height});
    }
    return presets;
}

namespace {

// The lower-case form of the whole name by Unicode's full mapping (Ș, Ț, Vietnamese and every
// other script included); UTF-8 keeps the order of character codes, so the bytes compare as
// the codes would. A name that is not valid UTF-8 only has its ASCII letters lowered.
std::string sort_key(std::string_view name) {
    if (!g_utf8_validate(name.data(), gssize(name.size()), nullptr))
        return ascii_lower(std::string(name));
    gchar* lower = g_utf8_strdown(name.data(), gssize(name.size()));
    std::string key(lower);
    g_free(lower);
    return key;
}

}  // namespace

PresetsRead read_presets(std::string_view lang) {
    const std::filesystem::path path = PRESETS_PATH();
    PresetsRead read;
    if (const auto text = read_settings_file(path)) {
        if (auto presets = parse_presets(*text)) {
            read.presets = std::move(*presets);
        } else {
            read.unreadable = true;
        }
    } else {
        // Something that is there but cannot be read (no permission, a pipe, a device, a file too
        // large or not UTF-8) is kept beside before the first write; a folder holds no presets.
        std::error_code ec;
        read.unreadable = std::filesystem::symlink_status(path, ec).type() !=
                              std::filesystem::file_type::not_found &&
                          !std::filesystem::is_directory(path, ec);
    }
    if (read.presets.empty()) {
        const auto found = DEFAULT_PRESETS.find(lang);
        read.presets = found != DEFAULT_PRESETS.end() ? found->second : DEFAULT_PRESETS.at("en");
    }
    return read;
}

Presets load_presets(std::string_view lang) {
    return read_presets(lang).presets;
}

std::filesystem::path keep_presets_file() {
    namespace fs = std::filesystem;
    const fs::path path = PRESETS_PATH();
    std::error_code ec;
    for (int n = 0; n < 1000; ++n) {
        fs::path kept = path;
        kept += n == 0 ? std::string(".bak") : ".bak." + std::to_string(n);
        if (fs::symlink_status(kept, ec).type() != fs::file_type::not_found)
            continue;
        // Copied only when it reads whole within the settings files' bound, whatever its text.
        if (const auto content = read_small_file(path)) {
            try {
                write_file_atomically(kept, *content);
                return kept;
            } catch (const std::runtime_error&) {
                // Moving it may still work.
            }
        }
        // What cannot be read cannot be copied either (no permission, a folder, a pipe or a
        // device in its place, a file far larger than presets): it is moved aside whole instead.
        fs::rename(path, kept, ec);
        if (!ec)
            return kept;
        const std::u8string name = path.u8string();
        throw std::runtime_error("cannot keep " + std::string(name.begin(), name.end()) + ": " +
                                 ec.message());
    }
    throw std::runtime_error("cannot keep the presets file: too many earlier copies beside it");
}

std::string presets_json(const Presets& presets) {
    // Made an object explicitly: a default JSON value is null and would be written as "null" for
    // an empty list.
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    for (const auto& [name, size] : presets) {
        object[name] = nlohmann::ordered_json::array({size.width, size.height});
    }
    try {
        // dump throws on invalid UTF-8 by default; the catch turns that into the exception type
        // promised to callers.
        return object.dump(2, ' ', /*ensure_ascii=*/false);
    } catch (const nlohmann::json::exception& e) {
        throw std::runtime_error(e.what());
    }
}

void save_presets(const Presets& presets) {
    write_file_atomically(PRESETS_PATH(), presets_json(presets));
}

std::string preset_label(std::string_view name, PresetSize size) {
    // The size 820 by 312 under "Facebook cover" gives "Facebook cover  (820×312 px)".
    return std::string(name) + "  (" + std::to_string(size.width) + "\xC3\x97" +
           std::to_string(size.height) + " px)";
}

std::vector<std::string> preset_display_order(const Presets& presets) {
    std::vector<std::pair<std::string, std::string>> keyed;
    for (const auto& [name, size] : presets)
        keyed.emplace_back(sort_key(name), name);
    // Keys are made once per name rather than at each comparison. Plain byte order puts "école"
    // after "Zoo", since the first byte of é is above z. The stable sort leaves "Banner" and
    // "banner" in their stored order.
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> names;
    for (auto& [key, name] : keyed)
        names.push_back(std::move(name));
    return names;
}

}  // namespace tolvane
