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
};

// How far a stopped run got: "Stopped after 4 of 9 image(s)."
std::string stopped_text(const RunFigures& figures);

// "{n} failed." in the current language.
std::string failures_text(std::size_t failed);

// The summary of a run's end in the current language, as the window's box and the batch command
// show it: for a stopped run first how far it got, then the files written, the files skipped and
// the files failed when there were any, the destination and, when files failed, a heading and at
// most `max_errors` of their lines.
std::string run_summary(const RunFigures& figures,
                        std::size_t max_errors = std::numeric_limits<std::size_t>::max());

}  // namespace tolvane
