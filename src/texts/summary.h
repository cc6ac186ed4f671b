#pragma once

#include <cstddef>
#include <limits>
#include <string>
#include <vector>

namespace tolvane {

// What the summary of a run tells.
struct RunFigures {
    int ok = 0;       // files written
    int skipped = 0;  // files whose output existed
    std::vector<std::string> errors;
    std::string dst;
    bool stopped = false;
    int total = 0;  // files in the run, told when it was stopped
    // Formats written that the largest file size did not apply to ("PNG").
    std::vector<std::string> max_size_ignored = {};
};

// The summary of a run's end in the current language, as the window's box and the batch command
// show it: first a note naming the formats the largest file size did not apply to, if any; for a
// stopped run then how far it got, then the files written, the files skipped when
// there were any, the destination and, when files failed, a heading and at most `max_errors` of
// their lines.
std::string run_summary(const RunFigures& figures,
                        std::size_t max_errors = std::numeric_limits<std::size_t>::max());

}  // namespace tolvane
