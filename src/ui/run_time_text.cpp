#include "run_time_text.h"

#include "ui/window_texts.h"

#include <cmath>

namespace tolvane {

QString clock_text(std::chrono::seconds duration) {
    const long long total = std::max<long long>(duration.count(), 0);
    const long long hours = total / 3600, minutes = total / 60 % 60, seconds = total % 60;
    const auto two_digits = [](long long n) { return QString::number(n).rightJustified(2, '0'); };
    if (hours > 0)
        return QString::number(hours) + ":" + two_digits(minutes) + ":" + two_digits(seconds);
    return QString::number(minutes) + ":" + two_digits(seconds);
}

QString run_time_text(std::chrono::milliseconds elapsed, int finished, int total) {
    std::optional<std::chrono::seconds> left;
    if (finished > 0 && finished < total) {
        // Rounded up, so the estimate reaches 0:00 only when the run is over.
        const long long left_ms = elapsed.count() * (total - finished) / finished;
        left = std::chrono::seconds{(left_ms + 999) / 1000};
    }
    return run_time_text(elapsed, left);
}

QString run_time_text(std::chrono::milliseconds elapsed, std::optional<std::chrono::seconds> left) {
    using std::chrono::seconds;
    QString text =
        tq("time_elapsed",
           {{"elapsed", clock_text(std::chrono::duration_cast<seconds>(elapsed)).toStdString()}});
    if (left)
        text += " · " + tq("time_left", {{"left", clock_text(*left).toStdString()}});
    return text;
}

std::optional<std::chrono::seconds> TimeLeftEstimate::update(std::chrono::milliseconds elapsed,
                                                             double done) {
    // How long the estimate takes to follow a change of pace most of the way.
    constexpr double FOLLOW_SECONDS = 4.0;
    if (done <= 0 || done >= 1) {
        shown_.reset();
        return std::nullopt;
    }
    const double now = elapsed.count() / 1000.0;
    const double at_pace = now * (1 - done) / done;
    if (!shown_) {
        shown_ = at_pace;
    } else {
        const double since = std::max(now - at_, 0.0);
        const double counted_down = std::max(*shown_ - since, 0.0);
        const double weight = 1 - std::exp(-since / FOLLOW_SECONDS);
        shown_ = counted_down + weight * (at_pace - counted_down);
    }
    at_ = now;
    // Rounded up, so the estimate reaches 0:00 only when the run is over.
    return std::chrono::seconds{static_cast<long long>(std::ceil(*shown_))};
}

}  // namespace tolvane
