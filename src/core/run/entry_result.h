#pragma once

#include "core/run_report.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tolvane {

// What a finished entry weighed, for an estimate of the work left: its source's size as listed
// and the pixels its header declared, once the run has read that header to convert it (0 for a
// file skipped, or failed before its pixels were planned, and for a folder).
struct EntryWeight {
    std::string type;  // the lower-case extension, as in StartResult::bytes_by_type
    uint64_t bytes = 0;
    uint64_t pixels = 0;
    // Given with progress: the entry has a failure line in the report (one output failing is
    // enough), so that a window can show failures as they come.
    bool failed = false;
};

// What one finished entry adds to its run's counts and report, whichever lane converted it: a
// thread of the run's own process or a worker process, which sends it back whole.
struct EntryResult {
    SourceRecord record;  // its outcome: written, skipped or failed
    // Its failure line, when the entry as a whole failed; its values escaped.
    std::optional<FailedEntry> error;
    // With extra outputs: the outputs that failed alone, each naming its output.
    std::vector<FailedEntry> output_errors;
    EntryWeight weight;
    uint64_t bytes_written = 0;  // the outputs placed, measured where they lie
    bool larger = false;         // with "never larger": more bytes than its source all the same
    // The titles of the formats written that the largest file size does not apply to.
    std::vector<std::string> max_size_ignored;
    // With extra outputs: how many the source was to give beside its own, and its outputs
    // counted one by one.
    int extra_outputs = 0;
    int outputs_written = 0;
    int outputs_skipped = 0;
    int outputs_failed = 0;
};

}  // namespace tolvane
