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
    if (figures.stopped) {
        const int finished = figures.ok + figures.skipped + static_cast<int>(figures.errors.size());
        summary = t("stopped_msg",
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
