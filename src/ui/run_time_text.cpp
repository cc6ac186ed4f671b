/*
 * Turns a run's elapsed time into status text and works out how much of its work is done. The
 * run_time_text that takes counts derives a time left and hands it to the other one, which formats
 * both times through clock_text. WorkShare keeps its own totals: start clears them, finished adds
 * an entry to its type, and done only reads them. The times given to finished and done must count
 * from the same moment, since done subtracts one from the other.
 */
#include "run_time_text.h"

#include "core/batch_run.h"

#include "ui/window_texts.h"

#include <algorithm>
#include <cmath>

namespace tolvane {

QString clock_text(std::chrono::seconds duration) {
    // A negative duration shows as 0:00. 3725 s splits into 1, 2 and 5 and shows as 1:02:05.
    const long long total = std::max<long long>(duration.count(), 0);
    const long long hours = total / 3600, minutes = total / 60 % 60, seconds = total % 60;
    const auto two_digits = [](long long n) { return QString::number(n).rightJustified(2, '0'); };
    if (hours > 0)
        return QString::number(hours) + ":" + two_digits(minutes) + ":" + two_digits(seconds);
    return QString::number(minutes) + ":" + two_digits(seconds);
}

QString run_time_text(std::chrono::milliseconds elapsed, int finished, int total) {
    std::optional<std::chrono::seconds> left;
    // With 3 of 10 entries finished after 10,000 ms, left_ms is 23,333 and 24 s are left. With
    // none finished there is no pace, and the division would be by zero.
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

void WorkShare::start(const std::map<std::string, uint64_t>& bytes_by_type, int files) {
    types_.clear();
    for (const auto& [type, bytes] : bytes_by_type)
        types_[type].listed = bytes;
    files_to_come_ = files;
    last_finished_ = 0;
}

void WorkShare::finished(const EntryWeight& weight, std::chrono::milliseconds elapsed) {
    // A type the listing did not give is added here, with 0 bytes listed.
    Type& type = types_[weight.type];
    type.finished += weight.bytes;
    if (weight.pixels > 0) {
        type.converted += weight.bytes;
        type.pixels += weight.pixels;
    }
    files_to_come_ = std::max(files_to_come_ - 1, 0);
    last_finished_ = elapsed.count() / 1000.0;
}

double WorkShare::done(std::chrono::milliseconds elapsed) const {
    double listed = 0, finished = 0, converted = 0, pixels = 0;
    for (const auto& [name, type] : types_) {
        listed += double(type.listed);
        finished += double(type.finished);
        converted += double(type.converted);
        pixels += double(type.pixels);
    }
    if (pixels == 0 || converted == 0)
        return listed > 0 ? std::min(finished / listed, 1.0) : 0.0;
    double pixels_to_come = 0;
    for (const auto& [name, type] : types_) {
        const double per_byte =
            type.converted > 0 ? double(type.pixels) / double(type.converted) : pixels / converted;
        // The min keeps the unsigned subtraction from wrapping round when more bytes of a type
        // finished than were listed.
        pixels_to_come += double(type.listed - std::min(type.finished, type.listed)) * per_byte;
    }
    double in_progress = 0;
    if (files_to_come_ > 0 && last_finished_ > 0) {
        // Short of a whole file, so that only the last file's end completes the work.
        constexpr double AT_MOST_OF_A_FILE = 0.95;
        const double since = std::max(elapsed.count() / 1000.0 - last_finished_, 0.0);
        // With 40 million pixels done by 10 s, 2 s more credit 8 million. If 3 files to come hold
        // 30 million, the cap is 9.5 million, so the share is 48/70, about 0.69.
        in_progress = std::min(pixels / last_finished_ * since,
                               AT_MOST_OF_A_FILE * pixels_to_come / files_to_come_);
    }
    return (pixels + in_progress) / (pixels + pixels_to_come);
}

}  // namespace tolvane
