#include "summary.h"

#include "texts/texts.h"

namespace tolvane {

std::string error_line(std::string_view name, std::string_view key, const TextValues& values) {
    return std::string(name) + " : " + t(key, values);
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
    if (figures.stopped) {
        const int finished = figures.ok + figures.skipped + static_cast<int>(figures.errors.size());
        summary += t("stopped_msg",
                    {{"n", std::to_string(finished)}, {"total", std::to_string(figures.total)}}) +
                  "\n";
    }
    summary += t("done_msg", counts);
    if (figures.skipped > 0)
        summary += "\n" + t("done_skip", counts);
    summary += "\n" + t("dest", {{"dst", figures.dst}});
    if (!figures.errors.empty()) {
        summary += "\n\n" + t("errors");
        for (std::size_t i = 0; i < figures.errors.size() && i < max_errors; ++i)
            summary += "\n" + figures.errors[i];
    }
    return summary;
}

}  // namespace tolvane
