#pragma once

// How a run ended, as plain values: the core reports it, and the texts tell it to the user without
// knowing the run itself.

#include "core/failure.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tolvane {

// A file or subfolder that failed, its name and every value of its failure with their control
// characters escaped, so that each shows on one line.
struct FailedEntry {
    std::string name;
    Failure failure;
    // With extra outputs: one output that failed alone, `name` being that output's, relative to
    // the destination ("a_thumb.webp"); its source's other outputs went on.
    bool one_output = false;

    // Its text in the two-language table, and what fills that text's placeholders.
    std::string_view text_key() const { return failure_key(failure.kind); }
    const FailureValues& values() const { return failure.values; }
    // The placeholders among them whose values are counts of bytes.
    const std::vector<std::string>& sizes() const { return size_placeholders(failure.kind); }
    // Those whose values are amounts of memory, in bytes.
    const std::vector<std::string>& memory_sizes() const {
        return memory_placeholders(failure.kind);
    }
};

// One output a source gave: where it lies, its size as placed and its pixels.
struct OutputRecord {
    std::string path;  // the file in the destination, UTF-8 as the run formed it
    uint64_t bytes = 0;
    int width = 0;
    int height = 0;
};

// What became of one entry of the run's list.
enum class SourceOutcome {
    written,  // its outputs were written
    skipped,  // its output existed while overwriting was off
    failed,   // nothing was written for it; `error` says why
    stopped,  // the run was stopped before it finished, leaving nothing of it behind
};

// One small record per entry of the run, for a report a script reads: the names as they are, not
// escaped (whoever prints them escapes them).
struct SourceRecord {
    std::string name;  // relative to the source folder, '/' between its subfolders
    SourceOutcome outcome = SourceOutcome::stopped;
    uint64_t bytes_in = 0;  // its size as listed; 0 for a folder
    // Its pixels as stored, once the run opened it for converting; 0 before.
    int width_in = 0;
    int height_in = 0;
    std::vector<OutputRecord> outputs;  // the files written for it
    std::string error;                  // when failed: the failure in English, escaped
};

// How a run ended, reported once per started run.
struct RunReport {
    int ok = 0;       // files written
    int skipped = 0;  // files whose output existed while overwriting was off
    // The size of the files written, as they lie in the destination once placed.
    uint64_t bytes_written = 0;
    // One "{name} : {e}" line per failed file or unreadable subfolder, in the order of the list,
    // in English; `failures` holds the same entries for the texts to tell in any language.
    std::vector<std::string> errors;
    std::vector<FailedEntry> failures;
    std::string dst;  // the destination folder as used
    int total = 0;    // entries in the run
    // Ended by stop(): the files in progress were abandoned, leaving nothing behind, and the
    // files not yet started were left alone.
    bool stopped = false;
    // With a largest file size, the formats written that it does not apply to ("PNG"), in the
    // order of the table of formats.
    std::vector<std::string> max_size_ignored;
    // The source folder as used, and one record per entry, in the order of the list.
    std::string src;
    std::vector<SourceRecord> sources;
    // With "never larger", the files written that have more bytes than their source all the same
    // (another format, a smaller size, metadata dropped), among `ok`.
    int larger = 0;

    // With extra outputs ("also write"): how many each source was to give beside its own (0 for
    // none), and the outputs counted one by one, every source's own and extra ones. A source
    // counts as written when one of its outputs was, else as skipped when one was; one whose
    // outputs all failed alone counts in `failed_by_outputs`.
    int extra_outputs = 0;
    int outputs_written = 0;
    int outputs_skipped = 0;
    int outputs_failed = 0;
    int failed_by_outputs = 0;

    int finished() const {
        int failed = failed_by_outputs;
        for (const FailedEntry& entry : failures)
            failed += entry.one_output ? 0 : 1;
        return ok + skipped + failed;
    }
};

}  // namespace tolvane
