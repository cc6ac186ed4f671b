#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tolvane {

struct PresetSize {
    int width = 0;
    int height = 0;
    friend bool operator==(const PresetSize&, const PresetSize&) = default;
};

// Preset name -> size, in insertion order: the order of the file or of the built-in table. A new
// name goes to the end, replacing a name keeps its place.
class Presets {
  public:
    using Entry = std::pair<std::string, PresetSize>;

    Presets() = default;
    Presets(std::initializer_list<Entry> entries);

    // Replaces the size of an existing name in place, or appends the name.
    void insert_or_assign(std::string_view name, PresetSize size);
    // Whether the name was there.
    bool erase(std::string_view name);
    // Case matters: "Banner" and "banner" are two presets.
    const PresetSize* find(std::string_view name) const;
    bool contains(std::string_view name) const { return find(name) != nullptr; }
    void clear() { entries_.clear(); }

    bool empty() const { return entries_.empty(); }
    size_t size() const { return entries_.size(); }
    std::vector<Entry>::const_iterator begin() const { return entries_.begin(); }
    std::vector<Entry>::const_iterator end() const { return entries_.end(); }

    friend bool operator==(const Presets&, const Presets&) = default;

  private:
    std::vector<Entry> entries_;
};

// The built-in presets by language code ("fr", "en").
extern const std::map<std::string, Presets, std::less<>> DEFAULT_PRESETS;

// The presets of PRESETS_PATH() in file order. Each member must be an array whose first two
// elements are numbers (truncated toward zero) or texts holding a whole decimal number; any
// failure (no file, invalid JSON, another top level, one bad member) drops everything read, and an
// empty result gives the built-in presets of `lang` ("en" for a language without its own set).
// Nothing is written.
Presets load_presets(std::string_view lang);

struct PresetsRead {
    Presets presets;
    // PRESETS_PATH() is there but could not be read as presets (unreadable, a pipe or a device,
    // too large, not UTF-8, not JSON, one bad member; a folder is not counted), for which the
    // built-in presets stand in: the next write would replace it.
    bool unreadable = false;
};

// load_presets, telling also whether the file could not be read.
PresetsRead read_presets(std::string_view lang);

// Keeps the presets file as it is beside itself, as "presets.json.bak", or "presets.json.bak.1",
// ".bak.2"... when that name is taken; returns where. Only a regular file read whole within
// SETTINGS_FILE_LIMIT is copied: anything else (a pipe, a device, a folder, a larger file, one
// that cannot be read) is moved.
// Throws std::runtime_error when it can be neither copied nor moved.
std::filesystem::path keep_presets_file();

// The presets of a presets file's text in file order, by the rules of load_presets; nothing when
// the text breaks them. "{}" gives no presets (load_presets then takes the built-in ones).
std::optional<Presets> parse_presets(std::string_view text);

// The presets file's text: one member and one array element per line, two blanks per level,
// characters outside ASCII as they are, "{}" for no presets, no final line break.
// Throws std::runtime_error for a name that is not valid UTF-8.
std::string presets_json(const Presets& presets);

// Rewrites PRESETS_PATH() from `presets`, creating the folder when it is missing. On failure the
// previous file stays whole and std::runtime_error carries the system's message.
void save_presets(const Presets& presets);

// The text of a preset's list entry: "name  (W×H px)".
std::string preset_label(std::string_view name, PresetSize size);

// The names in the order the list shows them: by the lower-case form of the whole name (Unicode's
// mapping), comparing character codes; names equal in lower case keep their order in `presets`.
std::vector<std::string> preset_display_order(const Presets& presets);

}  // namespace tolvane
