#include "presets.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "atomic_file.h"
#include "settings_file.h"

namespace tolvane {

Presets::Presets(std::initializer_list<Entry> entries) {
    for (const auto& [name, size] : entries)
        insert_or_assign(name, size);
}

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

const PresetSize* Presets::find(std::string_view name) const {
    const auto found = std::find_if(entries_.begin(), entries_.end(),
                                    [&](const Entry& entry) { return entry.first == name; });
    return found != entries_.end() ? &found->second : nullptr;
}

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

bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// "200", " -7 ", "+12": a whole number written in decimal, blanks around it allowed.
std::optional<int> whole_number_text(std::string_view text) {
    while (!text.empty() && is_blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && is_blank(text.back()))
        text.remove_suffix(1);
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
    if (truncated < std::numeric_limits<int>::min() ||
        truncated > std::numeric_limits<int>::max()) {
        return std::nullopt;
    }
    return static_cast<int>(truncated);
}

}  // namespace

std::optional<Presets> parse_presets(std::string_view text) {
    const auto parsed = nlohmann::ordered_json::parse(text.begin(), text.end(), nullptr,
                                                      /*allow_exceptions=*/false);
    if (!parsed.is_object())
        return std::nullopt;
    Presets presets;
    for (const auto& [name, value] : parsed.items()) {
        if (!value.is_array() || value.size() < 2)
            return std::nullopt;
        const auto width = whole_number(value[0]);
        const auto height = whole_number(value[1]);
        if (!width || !height)
            return std::nullopt;
        presets.insert_or_assign(name, {*width, *height});
    }
    return presets;
}

namespace {

// Decodes UTF-8 into character codes; a byte that starts no valid sequence stands for itself, so
// that a damaged name still sorts somewhere stable.
std::u32string decode_utf8(std::string_view text) {
    std::u32string codes;
    size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        size_t length = 0;
        char32_t code = lead;
        if (lead < 0x80) {
            length = 1;
        } else if ((lead & 0xE0) == 0xC0) {
            length = 2;
            code = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
            code = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
            code = lead & 0x07;
        }
        bool valid = length > 0 && i + length <= text.size();
        for (size_t k = 1; valid && k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            valid = (next & 0xC0) == 0x80;
            code = (code << 6) | (next & 0x3F);
        }
        codes.push_back(valid ? code : lead);
        i += valid ? length : 1;
    }
    return codes;
}

// Lower case for the capitals of the Latin, Greek and Cyrillic alphabets, the ones preset names
// are written in; other characters are kept as they are.
char32_t to_lower(char32_t c) {
    const auto in = [c](char32_t first, char32_t last) { return c >= first && c <= last; };
    const bool even = c % 2 == 0;
    if (in(U'A', U'Z') || (in(0xC0, 0xDE) && c != 0xD7))
        return c + 0x20;
    if ((in(0x100, 0x12F) || in(0x132, 0x137) || in(0x14A, 0x177)) && even)
        return c + 1;
    if ((in(0x139, 0x148) || in(0x179, 0x17E)) && !even)
        return c + 1;
    if (c == 0x178)
        return 0xFF;
    if (in(0x391, 0x3AB) && c != 0x3A2)
        return c + 0x20;
    if (c == 0x386)
        return 0x3AC;
    if (in(0x388, 0x38A))
        return c + 0x25;
    if (c == 0x38C)
        return 0x3CC;
    if (in(0x38E, 0x38F))
        return c + 0x3F;
    if (in(0x400, 0x40F))
        return c + 0x50;
    if (in(0x410, 0x42F))
        return c + 0x20;
    if ((in(0x460, 0x481) || in(0x48A, 0x4BF)) && even)
        return c + 1;
    return c;
}

std::u32string sort_key(std::string_view name) {
    std::u32string key;
    for (const char32_t c : decode_utf8(name)) {
        if (c == 0x130) {
            // The dotted capital I lowers to "i" and a combining dot above.
            key += U'i';
            key += char32_t{0x307};
        } else {
            key += to_lower(c);
        }
    }
    return key;
}

}  // namespace

Presets load_presets(std::string_view lang) {
    if (const auto text = read_whole_file(PRESETS_PATH())) {
        if (auto presets = parse_presets(*text); presets && !presets->empty())
            return *presets;
    }
    const auto found = DEFAULT_PRESETS.find(lang);
    return found != DEFAULT_PRESETS.end() ? found->second : DEFAULT_PRESETS.at("en");
}

std::string presets_json(const Presets& presets) {
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    for (const auto& [name, size] : presets) {
        object[name] = nlohmann::ordered_json::array({size.width, size.height});
    }
    try {
        return object.dump(2, ' ', /*ensure_ascii=*/false);
    } catch (const nlohmann::json::exception& e) {
        throw std::runtime_error(e.what());
    }
}

void save_presets(const Presets& presets) {
    write_file_atomically(PRESETS_PATH(), presets_json(presets));
}

std::string preset_label(std::string_view name, PresetSize size) {
    return std::string(name) + "  (" + std::to_string(size.width) + "\xC3\x97" +
           std::to_string(size.height) + " px)";
}

std::vector<std::string> preset_display_order(const Presets& presets) {
    std::vector<std::pair<std::u32string, std::string>> keyed;
    for (const auto& [name, size] : presets)
        keyed.emplace_back(sort_key(name), name);
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> names;
    for (auto& [key, name] : keyed)
        names.push_back(std::move(name));
    return names;
}

}  // namespace tolvane
