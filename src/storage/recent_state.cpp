#include "recent_state.h"

#include "atomic_file.h"
#include "settings_file.h"
#include "settings_read.h"

#include <algorithm>

#include <nlohmann/json.hpp>

namespace tolvane {
namespace {

using nlohmann::json;

// Larger than any screen: a bigger stored size is not a window size but a damaged file.
constexpr int LARGEST_WINDOW_SIDE = 100000;

// The folder as one spelling: no separator at the end, except for a root ("/", "C:\") whose
// separator is its whole meaning.
std::string folder_key(std::string_view folder) {
    std::string key(folder);
    const auto is_separator = [](char c) {
        return c == '/' || c == static_cast<char>(std::filesystem::path::preferred_separator);
    };
    while (key.size() > 1 && is_separator(key.back()) && !(key.size() == 3 && key[1] == ':')) {
        key.pop_back();
    }
    return key;
}

std::vector<std::string> folder_list(const json& object, const char* key) {
    std::vector<std::string> folders;
    const auto found = object.find(key);
    if (found == object.end() || !found->is_array())
        return folders;
    // Oldest first, so that remembering them in turn leaves the newest in front.
    for (auto it = found->rbegin(); it != found->rend(); ++it) {
        if (it->is_string())
            remember_folder(folders, it->get<std::string>());
    }
    return folders;
}

std::optional<RecentState::Size> window_size(const json& object) {
    const auto found = object.find("window");
    if (found == object.end() || !found->is_object())
        return std::nullopt;
    const auto side = [&](const char* key) -> std::optional<int> {
        const auto value = found->find(key);
        if (value == found->end() || !value->is_number_integer())
            return std::nullopt;
        const auto number = value->get<long long>();
        if (number <= 0 || number > LARGEST_WINDOW_SIDE)
            return std::nullopt;
        return static_cast<int>(number);
    };
    const auto width = side("width");
    const auto height = side("height");
    if (!width || !height)
        return std::nullopt;
    return RecentState::Size{*width, *height};
}

}  // namespace

std::filesystem::path RECENT_PATH() {
    return _config_dir() / "recent.json";
}

RecentState parse_recent(std::string_view text) {
    const json parsed = json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
    RecentState state;
    if (!parsed.is_object())
        return state;
    state.sources = folder_list(parsed, "sources");
    state.destinations = folder_list(parsed, "destinations");
    state.window = window_size(parsed);
    const auto more = parsed.find("more_options");
    state.more_options_open = more != parsed.end() && more->is_boolean() && more->get<bool>();
    return state;
}

RecentState load_recent() {
    const auto text = read_settings_file(RECENT_PATH());
    if (!text)
        return {};
    return parse_recent(*text);
}

std::string recent_json(const RecentState& state) {
    json object = json::object();
    object["sources"] = state.sources;
    object["destinations"] = state.destinations;
    if (state.window)
        object["window"] = {{"width", state.window->width}, {"height", state.window->height}};
    object["more_options"] = state.more_options_open;
    // A name that is not valid UTF-8 is written with replacement characters rather than not at
    // all: it then names a missing folder, which the lists leave out.
    return object.dump(2, ' ', false, json::error_handler_t::replace);
}

void save_recent(const RecentState& state) {
    try {
        write_file_atomically(RECENT_PATH(), recent_json(state));
    } catch (...) {
        // The next run or the next close writes it again.
    }
}

void remember_folder(std::vector<std::string>& folders, std::string_view folder) {
    std::string key = folder_key(folder);
    if (key.empty())
        return;
    std::erase_if(folders, [&](const std::string& known) { return folder_key(known) == key; });
    folders.insert(folders.begin(), std::move(key));
    if (folders.size() > RECENT_FOLDERS_KEPT)
        folders.resize(RECENT_FOLDERS_KEPT);
}

}  // namespace tolvane
