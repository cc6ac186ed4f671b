#pragma once

// The time a run has left, from what each of its lanes is doing: the files finished, the files in
// progress (their pixels, when each started, and the share of it done when the conversion tells),
// and the files still to come. Plain values and an injected clock, so that it is tested without
// a run or a window.

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tolvane {

// A run's time left, lane by lane. The pace is the seconds one lane spends on a pixel, learned
// from the files finished and from the share done of those in progress. Each file in progress
// has its pixels at that pace left, less what is done of it; the files to come, their pixels
// inferred from their bytes at the pixels per byte of the files of the same type seen so far,
// go to the first lane free, in the order of the listing, so that a large file near its end is
// not spread over the lanes as if it were many small ones. The time left is when the last lane
// ends, so that neither the files nearly done beside the first one to finish, nor a tail shorter
// than the lanes, is lost.
class LanePace {
  public:
    using Clock = std::chrono::milliseconds;  // into the run

    // An entry of the run as listed: its lower-case extension and its size (none for a folder).
    struct Listed {
        std::string type;
        uint64_t bytes = 0;
    };
    // A new run of these entries, in the order the run takes them.
    void start(const std::vector<Listed>& entries);
    // A file started converting: its header declared `pixels`.
    void file_started(const std::string& name, const std::string& type, uint64_t bytes,
                      uint64_t pixels, Clock now);
    // The share of a file in progress done, from 0 to 1, when the conversion tells.
    void file_progress(const std::string& name, double share, Clock now);
    // An entry finished, whatever its outcome; `pixels` is 0 for one skipped, or failed before
    // its pixels were known, and for a folder, which cost next to nothing.
    void file_finished(const std::string& name, const std::string& type, uint64_t bytes,
                       uint64_t pixels, Clock now);

    // The time left, once the pace is known, and none once nothing is left.
    std::optional<Clock> left(Clock now) const;
    // The lanes seen working at once.
    int lanes() const { return lanes_; }

  private:
    struct Type {
        uint64_t listed = 0;  // bytes of the run's files of this type
        uint64_t seen = 0;    // bytes of those started or finished
        uint64_t known = 0;   // bytes of those whose pixels are known
        uint64_t pixels = 0;
    };
    struct InProgress {
        uint64_t pixels = 0;
        double started = 0;           // seconds into the run
        std::optional<double> share;  // as last told
        double share_at = 0;          // seconds into the run
    };
    void see(const std::string& type, uint64_t bytes, uint64_t pixels);
    std::optional<double> seconds_per_pixel() const;
    // The pixels per byte of a type, from its files seen, or from all those seen until then.
    double pixels_per_byte(const std::string& type) const;

    std::map<std::string, Type> types_;
    std::vector<Listed> entries_;
    std::map<std::string, InProgress> in_progress_;
    int files_ = 0;
    int seen_ = 0;  // entries started, or finished unstarted
    int finished_ = 0;
    int lanes_ = 0;
    double spent_ = 0;         // lane-seconds of the finished files whose start was seen
    double spent_pixels_ = 0;  // their pixels
};

// How long the time shown takes to follow the estimate lane by lane (see TimeLeftEstimate):
// crediting the files in progress keeps it from jumping as files end, so a second hides what
// changes from one tick to the next without holding on to an early estimate.
inline constexpr double LANE_PACE_FOLLOW_SECONDS = 1.0;

// When the last of `lanes` lanes ends: each has `busy[i]` seconds left of its file (none when
// it is free); then files taking `bulk` seconds together are shared out evenly, as many files
// are; then the files of `last` go, one by one in order, to the first lane free.
double lanes_end(std::vector<double> busy, int lanes, double bulk, const std::vector<double>& last);

}  // namespace tolvane
