#pragma once

#include <chrono>
#include <optional>

namespace tolvane {

// The time left of a run, smoothed: each new estimate at the pace so far moves the one shown
// only part of the way, in proportion to the time since the last, and between estimates the
// shown time counts down. One slow file thus bends the estimate instead of making it jump.
class TimeLeftEstimate {
  public:
    // How long the shown time takes to follow a change of pace most of the way.
    explicit TimeLeftEstimate(double follow_seconds = 4.0) : follow_seconds_(follow_seconds) {}

    // At each tick and each finished file: the run's time so far and the share of it done, from
    // 0 to 1. Nothing until some of it is done, and nothing once all of it is.
    std::optional<std::chrono::seconds> update(std::chrono::milliseconds elapsed, double done);
    // The same from a time left already estimated at the pace so far (see LanePace), or none.
    std::optional<std::chrono::seconds> follow(std::chrono::milliseconds elapsed,
                                               std::optional<std::chrono::milliseconds> at_pace);
    void reset() { shown_.reset(); }

  private:
    double follow_seconds_;
    std::optional<double> shown_;  // seconds left, as of `at_`
    double at_ = 0;                // seconds into the run
};

}  // namespace tolvane
