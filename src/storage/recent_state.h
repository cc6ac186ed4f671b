#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tolvane {

// What the window remembers from one start to the next besides the settings file and the presets:
// the folders of the latest runs and the window's own shape.
struct RecentState {
    // Newest first, at most RECENT_FOLDERS_KEPT each, no folder twice.
    std::vector<std::string> sources;
    std::vector<std::string> destinations;
    struct Size {
        int width = 0;
        int height = 0;
        friend bool operator==(const Size&, const Size&) = default;
    };
    std::optional<Size> window;  // nothing until a window has been closed once
    bool more_options_open = false;

    friend bool operator==(const RecentState&, const RecentState&) = default;
};

inline constexpr std::size_t RECENT_FOLDERS_KEPT = 10;

// The settings folder joined with "recent.json".
std::filesystem::path RECENT_PATH();

// The state of a recent.json text. It is only a convenience: a member that is missing or of the
// wrong kind takes its default and the others are kept; a text that is not a JSON object gives
// the whole default. Folders beyond the tenth, repeated ones and anything but texts are dropped.
RecentState parse_recent(std::string_view text);

// The state of RECENT_PATH(); the default when it cannot be read.
RecentState load_recent();

// The text of recent.json: an indented JSON object, characters outside ASCII as they are.
std::string recent_json(const RecentState& state);

// Rewrites RECENT_PATH() whole, creating the folder when it is missing. Failures are ignored:
// losing the list of recent folders is not worth interrupting the user for.
void save_recent(const RecentState& state);

// Puts `folder` at the front of `folders`, removing an earlier mention of the same folder
// ("/a/b/" and "/a/b" are one folder), and keeps the newest RECENT_FOLDERS_KEPT. An empty text
// is not a folder and changes nothing.
void remember_folder(std::vector<std::string>& folders, std::string_view folder);

}  // namespace tolvane
