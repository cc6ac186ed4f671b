#pragma once

#include <cstdint>

#include "core/run_report.h"
#include "texts/size_texts.h"
#include "texts/texts.h"

#include <cstddef>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace tolvane {

// The error line of a failed file, "{name} : {e}", its failure told in the current language by the
// text `key` (one of the "failure_" texts, which the core names per kind of failure) with its
// values.
std::string error_line(std::string_view name, std::string_view key, const TextValues& values);

// The same, with the values of the placeholders named in `sizes`, counts of bytes, written in the
// current language's units (see size_text), and those named in `memory`, amounts of memory in
// bytes, in its binary units (see memory_size_text).
std::string error_line(std::string_view name, std::string_view key, const TextValues& values,
                       const std::vector<std::string>& sizes,
                       const std::vector<std::string>& memory = {});

// The error lines of a run's failed entries, in order: entries that each have a `name`, a
// `text_key()`, the `values()` of that text and the `sizes()` and `memory_sizes()` among them, as
// the core's report holds them.
template <typename Entries>
std::vector<std::string> error_lines(const Entries& entries) {
    std::vector<std::string> lines;
    for (const auto& entry : entries)
        lines.push_back(error_line(entry.name, entry.text_key(), entry.values(), entry.sizes(),
                                   entry.memory_sizes()));
    return lines;
}

// How far a stopped run got: "Stopped after 4 of 9 image(s)."
std::string stopped_text(const RunReport& report);

// "{n} failed." in the current language.
std::string failures_text(std::size_t failed);

// The summary of a run's end in the current language, as the window's box and the batch command
// show it: first a note naming the formats the largest file size did not apply to, if any; for a
// stopped run then how far it got, then the files written, the files skipped and the files failed
// when there were any, the destination, with "never larger" the files that came out larger than
// their source when there were any, and, when files failed, a heading and at most `max_errors`
// of their lines (see error_lines). With extra outputs, the counts are of outputs: "12 output(s)
// written for 4 image(s).", then the outputs skipped and failed when there were any; a line names
// the source when all its outputs failed with it, the output when it failed alone.
std::string run_summary(const RunReport& report,
                        std::size_t max_errors = std::numeric_limits<std::size_t>::max());

}  // namespace tolvane
