// The settings file's reader on any text, and its writer on the texts read and on raw bytes.

#include "fuzz_support.h"
#include "storage/settings_file.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

using tolvane::Settings;
using tolvane::fuzz::is_utf8;
using tolvane::fuzz::require;

bool is_colour_text(const std::string& text) {
    if (text.size() != 7 || text[0] != '#')
        return false;
    for (char c : text.substr(1)) {
        if (std::string_view("0123456789abcdefABCDEF").find(c) == std::string_view::npos)
            return false;
    }
    return true;
}

// The written line read back holds the two members exactly as they were.
void require_round_trip(const Settings& written) {
    const Settings read = tolvane::parse_config(tolvane::config_text(written));
    require(read.size() == 2, "the written line holds two members");
    require(read.at("lang") == written.at("lang"), "the language reads back unchanged");
    require(read.at("bg_color") == written.at("bg_color"), "the colour reads back unchanged");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    // Whatever the file holds, start-up gets a language we have and a usable colour.
    const Settings cfg = tolvane::parse_config(text);
    const std::string lang = tolvane::settings_lang(cfg, "en");
    const std::string colour = tolvane::settings_bg_color(cfg);
    require(lang == "en" || lang == "fr", "the language is one we have");
    require(is_colour_text(colour), "the colour is # and six hexadecimal digits");
    require_round_trip({{"lang", lang}, {"bg_color", colour}});

    // Texts as the file stored them, whatever characters they hold.
    const auto stored_lang = cfg.find("lang");
    const auto stored_colour = cfg.find("bg_color");
    if (stored_lang != cfg.end() && stored_lang->second.is_string() && stored_colour != cfg.end() &&
        stored_colour->second.is_string()) {
        require_round_trip({*stored_lang, *stored_colour});
    }

    // The input's own bytes as the two texts: written exactly when they are UTF-8, refused else.
    const std::string first(text.substr(0, size / 2));
    const std::string second(text.substr(size / 2));
    bool written = false;
    try {
        require_round_trip({{"lang", first}, {"bg_color", second}});
        written = true;
    } catch (const nlohmann::json::exception&) {
    }
    require(written == (is_utf8(first) && is_utf8(second)),
            "a text is written exactly when it is UTF-8");
    return 0;
}
