/*
 * Puts the outcome of listing a source folder into words in the current language. A failed listing
 * is told by its problem, and otherwise the number of images picks the text, with the total bytes
 * written by file_size_text. Units and decimal mark are looked up as texts too, so the arithmetic
 * here is the same for every language.
 */
#include "images_found.h"

#include "texts.h"

#include <cmath>
#include <sstream>
#include <vector>

namespace tolvane {

std::string file_size_text(std::uintmax_t bytes) {
    std::vector<std::string> units;
    std::istringstream words(t("size_units"));
    for (std::string unit; words >> unit;)
        units.push_back(unit);
    if (bytes < 1000)
        return std::to_string(bytes) + " " + units.front();
    double value = static_cast<double>(bytes);
    std::size_t unit = 0;
    // The unit is chosen after rounding, so that 999,960 bytes read "1.0 MB" and not "1000.0 kB".
    const auto shown = [](double v) { return v < 99.95 ? std::round(v * 10) / 10 : std::round(v); };
    // Stops at the last unit, so a larger size just gets more digits: 5,000 TB reads "5000 TB".
    while (unit + 1 < units.size() && shown(value) >= 1000) {
        value /= 1000;
        ++unit;
    }
    // Whole tenths rather than printf, whose decimal mark follows the process's locale.
    const long long tenths = std::llround(shown(value) * 10);
    std::string text = std::to_string(tenths / 10);
    // Fewer than 1000 tenths means a value below 100: 2,140,000 bytes give 21 tenths, "2.1 MB",
    // while 99,960 bytes give 1000 tenths, "100 kB".
    if (tenths < 1000)
        text += t("decimal_mark") + std::to_string(tenths % 10);
    return text + " " + units[unit];
}

std::string images_found_text(const ImagesFound& found) {
    switch (found.problem) {
        case FolderProblem::missing:
            return t("found_missing");
        case FolderProblem::not_folder:
            return t("found_not_folder");
        case FolderProblem::denied:
            return t("found_denied");
        case FolderProblem::unreadable:
            return t("found_unreadable", {{"e", found.reason}});
        case FolderProblem::none:
            break;
    }
    if (found.images == 0)
        return t("found_none");
    const std::string size = file_size_text(found.bytes);
    if (found.images == 1)
        return t("found_one", {{"size", size}});
    return t("found_many", {{"n", std::to_string(found.images)}, {"size", size}});
}

}  // namespace tolvane
