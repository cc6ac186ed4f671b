/*
 * Extrapolates the time left from the share done, then blends it into the value kept from the
 * previous call, after counting that value down by the time passed.
 */
#include "time_left_estimate.h"

#include <algorithm>
#include <cmath>

namespace tolvane {

std::optional<std::chrono::seconds> TimeLeftEstimate::update(std::chrono::milliseconds elapsed,
                                                             double done) {
    if (done <= 0 || done >= 1)
        return follow(elapsed, std::nullopt);
    const double at_pace = elapsed.count() * (1 - done) / done;
    return follow(elapsed, std::chrono::milliseconds{std::llround(at_pace)});
}

std::optional<std::chrono::seconds> TimeLeftEstimate::follow(
    std::chrono::milliseconds elapsed, std::optional<std::chrono::milliseconds> estimate) {
    if (!estimate) {
        // Forgotten here, so the next estimate is taken whole instead of blended with a stale one.
        shown_.reset();
        return std::nullopt;
    }
    const double now = elapsed.count() / 1000.0;
    const double at_pace = estimate->count() / 1000.0;
    if (!shown_) {
        shown_ = at_pace;
    } else {
        const double since = std::max(now - at_, 0.0);
        const double counted_down = std::max(*shown_ - since, 0.0);
        // With follow_seconds_ at 4 and 1 s passed, the weight is about 0.22: 60 s shown counts
        // down to 59, and 100 s at pace lifts it to about 68.
        const double weight = 1 - std::exp(-since / follow_seconds_);
        shown_ = counted_down + weight * (at_pace - counted_down);
    }
    at_ = now;
    // Rounded up, so the estimate reaches 0:00 only when the run is over.
    return std::chrono::seconds{static_cast<long long>(std::ceil(*shown_))};
}

}  // namespace tolvane
