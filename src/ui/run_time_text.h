#pragma once

#include <QString>

#include <chrono>
#include <optional>

namespace tolvane {

// "m:ss" under an hour, "h:mm:ss" from there.
QString clock_text(std::chrono::seconds duration);

// The time a run has taken so far, and once a file has finished, the time left at the pace of
// the finished files: "0:12 elapsed · about 0:30 left".
QString run_time_text(std::chrono::milliseconds elapsed, int finished, int total);

// The same with a time left already estimated, or none.
QString run_time_text(std::chrono::milliseconds elapsed, std::optional<std::chrono::seconds> left);

// The time left of a run, smoothed: each new estimate at the pace so far moves the one shown
// only part of the way, in proportion to the time since the last, and between estimates the
// shown time counts down. One slow file thus bends the estimate instead of making it jump.
class TimeLeftEstimate {
  public:
    // At each tick and each finished file: the run's time so far and the share of it done, from
    // 0 to 1. Nothing until some of it is done, and nothing once all of it is.
    std::optional<std::chrono::seconds> update(std::chrono::milliseconds elapsed, double done);
    void reset() { shown_.reset(); }

  private:
    std::optional<double> shown_;  // seconds left, as of `at_`
    double at_ = 0;                // seconds into the run
};

}  // namespace tolvane
