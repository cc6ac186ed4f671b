#pragma once

// Reports of runs that did not happen, for the tests of what the texts and the window tell of one.

#include "core/run_report.h"

#include <string>
#include <vector>

namespace tolvane::testing {

// A run's report with a failed file for each "{name} : {e}" line, its failure a plain message, so
// that it reads the same in every language.
inline RunReport report_of(int ok, int skipped, const std::vector<std::string>& error_lines,
                           const std::string& dst, bool stopped = false, int total = 0) {
    RunReport report;
    report.ok = ok;
    report.skipped = skipped;
    for (const std::string& line : error_lines) {
        const std::size_t colon = line.find(" : ");
        report.errors.push_back(line);
        report.failures.push_back(
            {line.substr(0, colon), {FailureKind::message, {{"e", line.substr(colon + 3)}}}});
    }
    report.dst = dst;
    report.stopped = stopped;
    report.total = total;
    return report;
}

}  // namespace tolvane::testing
