#include "summary.h"

#include "core/control_escapes.h"
#include "texts/texts.h"

#include <algorithm>
#include <span>
#include <sstream>
#include <vector>

namespace tolvane {

std::string error_line(std::string_view name, std::string_view key, const TextValues& values) {
    // The core's report escapes them already; a line from anywhere else is kept to one line too.
    TextValues shown = values;
    for (auto& [placeholder, value] : shown)
        value = escape_controls(value);
    return escape_controls(name) + " : " + t(key, shown);
}

std::string size_text(std::uint64_t bytes) {
    std::vector<std::string> units;
    std::istringstream words(t("decimal_size_units"));
    for (std::string unit; words >> unit;)
        units.push_back(unit);
    const auto rounded_up = [](std::uint64_t value, std::uint64_t step) {
        return (value + step - 1) / step;
    };
    // Whole numbers and their decimals, shown without trailing zeros.
    const auto with_decimals = [](std::uint64_t count, std::uint64_t per_whole) {
        std::string fraction = std::to_string(count % per_whole);
        fraction.insert(0, std::to_string(per_whole).size() - 1 - fraction.size(), '0');
        while (!fraction.empty() && fraction.back() == '0')
            fraction.pop_back();
        return std::to_string(count / per_whole) + (fraction.empty() ? "" : t("decimal_mark")) +
               fraction;
    };
    if (bytes < 1000)
        return std::to_string(bytes) + " " + units.at(0);
    if (bytes < 1'000'000 - 100)
        return with_decimals(rounded_up(bytes, 100), 10) + " " + units.at(1);
    return with_decimals(rounded_up(bytes, 10'000), 100) + " " + units.at(2);
}

std::string memory_size_text(std::uint64_t bytes) {
    std::istringstream words(t("binary_size_units"));
    std::string units[2];
    words >> units[0] >> units[1];
    constexpr std::uint64_t MiB = std::uint64_t(1) << 20;
    constexpr std::uint64_t GiB = std::uint64_t(1) << 30;
    if (bytes < GiB)
        return std::to_string((bytes + MiB - 1) / MiB) + " " + units[0];
    const std::uint64_t tenths = bytes / GiB * 10 + (bytes % GiB * 10 + GiB / 2) / GiB;
    return std::to_string(tenths / 10) + t("decimal_mark") + std::to_string(tenths % 10) + " " +
           units[1];
}

std::string error_line(std::string_view name, std::string_view key, const TextValues& values,
                       const std::vector<std::string>& sizes,
                       const std::vector<std::string>& memory) {
    TextValues shown = values;
    const auto in_units = [&](const std::vector<std::string>& placeholders, auto text_of) {
        for (const std::string& placeholder : placeholders) {
            const auto value = shown.find(placeholder);
            if (value != shown.end() && !value->second.empty() && value->second.size() <= 19 &&
                value->second.find_first_not_of("0123456789") == std::string::npos)
                value->second = text_of(std::stoull(value->second));
        }
    };
    in_units(sizes, size_text);
    in_units(memory, memory_size_text);
    return error_line(name, key, shown);
}

std::string failures_text(std::size_t failed) {
    return t("done_failed", {{"n", std::to_string(failed)}});
}

std::string stopped_text(const RunReport& report) {
    return t("stopped_msg",
             {{"n", std::to_string(report.finished())}, {"total", std::to_string(report.total)}});
}

std::string run_summary(const RunReport& report, std::size_t max_errors) {
    const TextValues counts = {{"ok", std::to_string(report.ok)},
                               {"sk", std::to_string(report.skipped)}};
    std::string summary;
    if (!report.max_size_ignored.empty()) {
        std::string formats;
        for (std::size_t i = 0; i < report.max_size_ignored.size(); ++i) {
            if (i > 0) {
                formats += t(i + 1 == report.max_size_ignored.size() ? "max_size_ignored_and"
                                                                     : "max_size_ignored_comma");
            }
            formats += report.max_size_ignored[i];
        }
        summary = t("max_size_ignored", {{"formats", formats}}) + "\n";
    }
    if (report.stopped)
        summary += stopped_text(report) + "\n";
    summary += t("done_msg", counts);
    if (report.skipped > 0)
        summary += "\n" + t("done_skip", counts);
    if (!report.failures.empty())
        summary += "\n" + failures_text(report.failures.size());
    summary += "\n" + t("dest", {{"dst", escape_controls(report.dst)}});
    if (!report.failures.empty()) {
        summary += "\n\n" + t("errors");
        const std::size_t shown = std::min(report.failures.size(), max_errors);
        for (const std::string& line : error_lines(std::span(report.failures).first(shown)))
            summary += "\n" + line;
    }
    return summary;
}

}  // namespace tolvane
