#include "summary.h"

#include "texts/texts.h"

namespace tolvane {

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
    if (figures.stopped)
        summary = stopped_text(figures) + "\n";
    summary += t("done_msg", counts);
    if (figures.skipped > 0)
        summary += "\n" + t("done_skip", counts);
    if (!figures.errors.empty())
        summary += "\n" + failures_text(figures.errors.size());
    summary += "\n" + t("dest", {{"dst", figures.dst}});
    if (!figures.errors.empty()) {
        summary += "\n\n" + t("errors");
        for (std::size_t i = 0; i < figures.errors.size() && i < max_errors; ++i)
            summary += "\n" + figures.errors[i];
    }
    return summary;
}

}  // namespace tolvane
