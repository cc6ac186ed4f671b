#include "run_time_text.h"

#include "ui/window_texts.h"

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
    using std::chrono::seconds;
    QString text =
        tq("time_elapsed",
           {{"elapsed", clock_text(std::chrono::duration_cast<seconds>(elapsed)).toStdString()}});
    if (finished > 0 && finished < total) {
        // Rounded up, so the estimate reaches 0:00 only when the run is over.
        const long long left_ms = elapsed.count() * (total - finished) / finished;
        const seconds left{(left_ms + 999) / 1000};
        text += " · " + tq("time_left", {{"left", clock_text(left).toStdString()}});
    }
    return text;
}

}  // namespace tolvane
