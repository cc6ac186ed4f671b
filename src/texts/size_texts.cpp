/*
 * Words counts of bytes in the current language: each function takes its unit names and decimal
 * mark from the text table and leaves the rounding to core/byte_sizes.h.
 */
#include "size_texts.h"

#include "core/byte_sizes.h"
#include "texts/texts.h"

#include <sstream>
#include <vector>

namespace tolvane {
namespace {

// The units a text of the table names, separated by spaces ("B KB MB").
std::vector<std::string> units_named(std::string_view key) {
    std::vector<std::string> units;
    std::istringstream words(t(key));
    for (std::string unit; words >> unit;)
        units.push_back(unit);
    return units;
}

}  // namespace

std::string size_text(std::uint64_t bytes) {
    const std::vector<std::string> named = units_named("decimal_size_units");
    // at throws std::out_of_range when the table names fewer than three units; "B KB MB" gives B,
    // KB and MB, in the table's order.
    const std::string units[3] = {named.at(0), named.at(1), named.at(2)};
    return decimal_size_text(bytes, units, t("decimal_mark"));
}

std::string memory_size_text(std::uint64_t bytes) {
    const std::vector<std::string> named = units_named("binary_size_units");
    // Here two names are enough: "MiB GiB".
    const std::string units[2] = {named.at(0), named.at(1)};
    return binary_size_text(bytes, units, t("decimal_mark"));
}

std::string file_size_text(std::uintmax_t bytes) {
    return nearest_size_text(bytes, units_named("size_units"), t("decimal_mark"));
}

}  // namespace tolvane
