#pragma once

#include "core/run/time_left_estimate.h"

#include <QString>

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace tolvane {

struct EntryWeight;

// "m:ss" under an hour, "h:mm:ss" from there.
QString clock_text(std::chrono::seconds duration);

// The time a run has taken so far, and once a file has finished, the time left at the pace of
// the finished files: "0:12 elapsed · about 0:30 left".
QString run_time_text(std::chrono::milliseconds elapsed, int finished, int total);

// The same with a time left already estimated, or none.
QString run_time_text(std::chrono::milliseconds elapsed, std::optional<std::chrono::seconds> left);

// The share of a run's work done, weighed by pixels, which is what a conversion's time follows.
// A finished file's pixels come from the run, which read its header to convert it. Those of the
// files to come are not read ahead, since a run that keeps the sources' dates must not touch a
// source before converting it: they are inferred from the sizes the listing gave, at the pixels
// per byte of the files of the same type converted so far (of all types until one of theirs has
// been). Until some file has been converted, the bytes alone weigh the work. A file skipped, or
// failed before its pixels were planned, weighs nothing, as it cost next to nothing.
//
// Between two finished files the work goes on: the files in progress are credited at the pace so
// far, up to what a file still to come holds on average, so that a large file neither freezes the
// share while it converts nor, once it overruns that, hides that the pace has slowed.
class WorkShare {
  public:
    // A new run of `files` entries, with the bytes of its files by type
    // (StartResult::bytes_by_type).
    void start(const std::map<std::string, uint64_t>& bytes_by_type, int files);
    // An entry finished `elapsed` into the run.
    void finished(const EntryWeight& weight, std::chrono::milliseconds elapsed);
    // From 0 to 1, `elapsed` into the run.
    double done(std::chrono::milliseconds elapsed) const;

  private:
    struct Type {
        uint64_t listed = 0;     // bytes of the run's files of this type
        uint64_t finished = 0;   // bytes of those finished, whatever their outcome
        uint64_t converted = 0;  // bytes of those whose pixels were reported
        uint64_t pixels = 0;
    };
    std::map<std::string, Type> types_;
    int files_to_come_ = 0;
    double last_finished_ = 0;  // seconds into the run
};

}  // namespace tolvane
