/*
 * Turns a count of bytes into a short text: a number, a space and a unit. The full forms take the
 * unit names and the decimal mark from the caller, and the one-argument forms pass them the
 * English ones. Decimal sizes and whole MiB round up, while GiB and nearest_size_text round to the
 * closest step they show.
 */
#include "byte_sizes.h"

#include <cmath>

namespace tolvane {
namespace {

const std::string ENGLISH_DECIMAL_UNITS[3] = {"B", "KB", "MB"};
const std::string ENGLISH_BINARY_UNITS[2] = {"MiB", "GiB"};

}  // namespace

std::string decimal_size_text(uint64_t bytes, const std::string (&units)[3],
                              std::string_view mark) {
    const auto rounded_up = [](uint64_t value, uint64_t step) { return (value + step - 1) / step; };
    // Whole numbers and their decimals, shown without trailing zeros.
    const auto with_decimals = [&](uint64_t count, uint64_t per_whole, const std::string& unit) {
        std::string text = std::to_string(count / per_whole);
        std::string fraction = std::to_string(count % per_whole);
        // Puts back the zeros to_string drops: 1,035,000 bytes make 104 hundredths, whose
        // remainder 4 must become "04" to read "1.04 MB". The width holds only when per_whole is a
        // power of ten.
        fraction.insert(0, std::to_string(per_whole).size() - 1 - fraction.size(), '0');
        while (!fraction.empty() && fraction.back() == '0')
            fraction.pop_back();
        if (!fraction.empty())
            text += std::string(mark) + fraction;
        return text + " " + unit;
    };
    if (bytes < 1000)
        return std::to_string(bytes) + " " + units[0];
    // From 999,901 bytes on, rounding up to tenths would give "1000 KB", so megabytes start just
    // before: 999,899 reads "999.9 KB" and 999,900 reads "1 MB".
    if (bytes < 1'000'000 - 100)
        return with_decimals(rounded_up(bytes, 100), 10, units[1]);
    return with_decimals(rounded_up(bytes, 10'000), 100, units[2]);
}

std::string decimal_size_text(uint64_t bytes) {
    return decimal_size_text(bytes, ENGLISH_DECIMAL_UNITS, ".");
}

std::string binary_size_text(uint64_t bytes, const std::string (&units)[2], std::string_view mark) {
    constexpr uint64_t MiB = uint64_t(1) << 20;
    constexpr uint64_t GiB = uint64_t(1) << 30;
    if (bytes < GiB)
        return std::to_string((bytes + MiB - 1) / MiB) + " " + units[0];
    // Whole tenths, rounded to the nearest, without a product that could overflow.
    const uint64_t tenths = bytes / GiB * 10 + (bytes % GiB * 10 + GiB / 2) / GiB;
    return std::to_string(tenths / 10) + std::string(mark) + std::to_string(tenths % 10) + " " +
           units[1];
}

std::string binary_size_text(uint64_t bytes) {
    return binary_size_text(bytes, ENGLISH_BINARY_UNITS, ".");
}

std::string nearest_size_text(uint64_t bytes, const std::vector<std::string>& units,
                              std::string_view mark) {
    if (bytes < 1000)
        return std::to_string(bytes) + " " + units.front();
    double value = static_cast<double>(bytes);
    std::size_t unit = 0;
    // From 99.95 on, a tenth would round to 100.0, so whole numbers take over there.
    const auto shown = [](double v) { return v < 99.95 ? std::round(v * 10) / 10 : std::round(v); };
    while (unit + 1 < units.size() && shown(value) >= 1000) {
        value /= 1000;
        ++unit;
    }
    // Whole tenths rather than printf, whose decimal mark follows the process's locale.
    const long long tenths = std::llround(shown(value) * 10);
    std::string text = std::to_string(tenths / 10);
    // Below 100 the tenth is written even when it is zero, unlike in decimal_size_text.
    if (tenths < 1000)
        text += std::string(mark) + std::to_string(tenths % 10);
    return text + " " + units[unit];
}

}  // namespace tolvane
