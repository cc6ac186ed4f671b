/*
 * Builds the texts that tell how a run went, from a RunReport and the text table. The longer
 * error_line first turns raw byte counts into sizes with units, then hands over to the shorter
 * one, which escapes control characters and words the failure. run_summary strings the parts
 * together in a fixed order, each bringing its own line break, and ends with the failed files'
 * lines.
 */
#include "summary.h"

#include "core/control_escapes.h"
#include "texts/texts.h"

#include <algorithm>
#include <span>
#include <vector>

namespace tolvane {

std::string error_line(std::string_view name, std::string_view key, const TextValues& values) {
    // The core's report escapes them already; a line from anywhere else is kept to one line too.
    TextValues shown = values;
    // Only the values are escaped, before they are filled in, so line breaks belonging to the
    // translated text itself survive.
    for (auto& [placeholder, value] : shown)
        value = escape_controls(value);
    return escape_controls(name) + " : " + t(key, shown);
}

std::string error_line(std::string_view name, std::string_view key, const TextValues& values,
                       const std::vector<std::string>& sizes,
                       const std::vector<std::string>& memory) {
    TextValues shown = values;
    const auto in_units = [&](const std::vector<std::string>& placeholders, auto text_of) {
        for (const std::string& placeholder : placeholders) {
            const auto value = shown.find(placeholder);
            // Only plain digits are converted; other text stays as it came. Nineteen digits at
            // most keep std::stoull from overflowing: 9999999999999999999 is still below 2^64.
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
                // The last separator differs: three formats read "A, B and C", the comma at i = 1
                // and the "and" at i = 2.
                formats += t(i + 1 == report.max_size_ignored.size() ? "max_size_ignored_and"
                                                                     : "max_size_ignored_comma");
            }
            formats += report.max_size_ignored[i];
        }
        summary = t("max_size_ignored", {{"formats", formats}}) + "\n";
    }
    if (report.stopped)
        summary += stopped_text(report) + "\n";
    // Here ok counts outputs while n counts finished sources, so 4 sources with 3 outputs each can
    // tell 12 for 4.
    if (report.extra_outputs > 0) {
        // Every output counted, each source's own and its extra ones.
        summary += t("done_outputs", {{"ok", std::to_string(report.outputs_written)},
                                      {"n", std::to_string(report.finished())}});
        if (report.outputs_skipped > 0)
            summary +=
                "\n" + t("done_outputs_skip", {{"sk", std::to_string(report.outputs_skipped)}});
        if (report.outputs_failed > 0)
            summary +=
                "\n" + t("done_outputs_failed", {{"n", std::to_string(report.outputs_failed)}});
    } else {
        summary += t("done_msg", counts);
        if (report.skipped > 0)
            summary += "\n" + t("done_skip", counts);
        if (!report.failures.empty())
            summary += "\n" + failures_text(report.failures.size());
    }
    summary += "\n" + t("dest", {{"dst", escape_controls(report.dst)}});
    if (report.larger > 0)
        summary += "\n" + t("done_larger", {{"n", std::to_string(report.larger)}});
    if (!report.failures.empty()) {
        summary += "\n\n" + t("errors");
        // Never above the number of failures, which first(shown) requires. With max_errors 0 the
        // heading stands without lines.
        const std::size_t shown = std::min(report.failures.size(), max_errors);
        for (const std::string& line : error_lines(std::span(report.failures).first(shown)))
            summary += "\n" + line;
    }
    return summary;
}

}  // namespace tolvane
