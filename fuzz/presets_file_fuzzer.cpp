// The presets file's reader on any text, its writer on what it read, and the list order and the
// writer on names made of raw bytes.

#include "fuzz_support.h"
#include "storage/presets.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

using tolvane::Presets;
using tolvane::fuzz::is_utf8;
using tolvane::fuzz::require;

std::vector<std::string> sorted_names(const Presets& presets) {
    std::vector<std::string> names;
    for (const auto& [name, size] : presets)
        names.push_back(name);
    std::sort(names.begin(), names.end());
    return names;
}

void require_listed_once_each(const Presets& presets) {
    const std::vector<std::string> names = sorted_names(presets);
    require(std::adjacent_find(names.begin(), names.end()) == names.end(), "names are unique");
    std::vector<std::string> shown = tolvane::preset_display_order(presets);
    std::sort(shown.begin(), shown.end());
    require(shown == names, "the list shows every name once");
}

void require_round_trip(const Presets& presets) {
    const auto again = tolvane::parse_presets(tolvane::presets_json(presets));
    require(again.has_value(), "the written file is read back");
    require(*again == presets, "the written file reads back the same presets in the same order");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    if (const auto presets = tolvane::parse_presets(text)) {
        require_listed_once_each(*presets);
        // A JSON reader took the names, so each is UTF-8 and the writer must take it.
        require_round_trip(*presets);
    }

    // The input's lines as names, as damaged as they come.
    Presets named;
    bool all_utf8 = true;
    for (size_t start = 0, line = 0; start <= text.size(); ++line) {
        const size_t end = std::min(text.find('\n', start), text.size());
        const std::string_view name = text.substr(start, end - start);
        named.insert_or_assign(name, {static_cast<int>(line), static_cast<int>(name.size())});
        all_utf8 = all_utf8 && is_utf8(name);
        start = end + 1;
    }
    require_listed_once_each(named);
    bool written = false;
    try {
        require_round_trip(named);
        written = true;
    } catch (const std::runtime_error&) {
    }
    require(written == all_utf8, "names are written exactly when they are UTF-8");
    return 0;
}
