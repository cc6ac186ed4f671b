#include "summary.h"

#include "core/control_escapes.h"
#include "texts/texts.h"

#include <vector>

namespace tolvane {

std::string error_line(std::string_view name, std::string_view key, const TextValues& values) {
    // The core's report escapes them already; a line from anywhere else is kept to one line too.
    TextValues shown = values;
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

std::string stopped_text(const RunFigures& figures) {
    const int finished = figures.ok + figures.skipped + static_cast<int>(figures.errors.size());
    return t("stopped_msg",
             {{"n", std::to_string(finished)}, {"total", std::to_string(figures.total)}});
}

std::string run_summary(const RunFigures& figures, std::size_t max_errors) {
    const TextValues counts = {{"ok", std::to_string(figures.ok)},
                               {"sk", std::to_string(figures.skipped)}};
    std::string summary;
    if (!figures.max_size_ignored.empty()) {
        std::string formats;
        for (std::size_t i = 0; i < figures.max_size_ignored.size(); ++i) {
            if (i > 0) {
                formats += t(i + 1 == figures.max_size_ignored.size() ? "max_size_ignored_and"
                                                                      : "max_size_ignored_comma");
            }
            formats += figures.max_size_ignored[i];
        }
        summary = t("max_size_ignored", {{"formats", formats}}) + "\n";
    }
    if (figures.stopped)
        summary += stopped_text(figures) + "\n";
    summary += t("done_msg", counts);
    if (figures.skipped > 0)
        summary += "\n" + t("done_skip", counts);
    if (!figures.errors.empty())
        summary += "\n" + failures_text(figures.errors.size());
    summary += "\n" + t("dest", {{"dst", escape_controls(figures.dst)}});
    if (!figures.errors.empty()) {
        summary += "\n\n" + t("errors");
        for (std::size_t i = 0; i < figures.errors.size() && i < max_errors; ++i)
            summary += "\n" + figures.errors[i];
    }
    return summary;
}

}  // namespace tolvane
