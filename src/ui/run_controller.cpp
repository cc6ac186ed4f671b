/*
 * Starts and stops a run and turns its callbacks into signals, counts and an estimate of the time
 * left. The callbacks do not touch the counts themselves: they post copies of their values to this
 * object's event loop, where file_started, file_advanced and file_finished update them along with
 * under_way_ and lane_pace_. started_at_ marks a run being timed: start sets it, finish clears it,
 * and those three handlers do nothing without it.
 */
#include "ui/run_controller.h"

#include <QTimer>

#include <vector>

namespace tolvane {

RunController::RunController(const JobSettings& settings, QObject* parent)
    : QObject(parent),
      tick_(new QTimer(this)),
      run_(settings,
           RunEvents{[this](int i, const std::string& name, const EntryWeight& weight) {
                         // Queued, so that the body runs on this object's thread whichever thread
                         // calls. The name is captured by copy because the reference may be gone
                         // by then.
                         QMetaObject::invokeMethod(
                             this,
                             [this, i, name, file = QString::fromStdString(name), weight] {
                                 // Counted first, so that the counts include this file when
                                 // progressed goes out.
                                 file_finished(name, weight);
                                 Q_EMIT progressed(i, file);
                             },
                             Qt::QueuedConnection);
                     },
                     [this](const RunReport& report) {
                         QMetaObject::invokeMethod(
                             this, [this, report] { Q_EMIT finished(report); },
                             Qt::QueuedConnection);
                     }}) {
    run_.set_file_events(
        {[this](const std::string& name, const EntryWeight& weight) {
             QMetaObject::invokeMethod(
                 this, [this, name, weight] { file_started(name, weight); }, Qt::QueuedConnection);
             // Called directly rather than posted: the hook runs on the thread that reports the
             // file and holds it up until it returns.
             if (begun_hook_)
                 begun_hook_(name);
         },
         [this](const std::string& name, double share) {
             QMetaObject::invokeMethod(
                 this, [this, name, share] { file_advanced(name, share); }, Qt::QueuedConnection);
         }});
    tick_->setInterval(1000);
    connect(tick_, &QTimer::timeout, this, &RunController::tick);
}

RunController::~RunController() {
    // The files in progress are abandoned at once; run_ then waits for its report, which is
    // posted to this dying object and dropped with it.
    run_.stop();
}

// The state is reset only once the run has started, so a refused start leaves the earlier counts
// alone. When called on this object's thread, the reset still comes before the new run's file
// events, since those wait for the event loop.
StartResult RunController::start(const std::string& src_dir, const std::string& dst_dir) {
    StartResult start = run_._start(src_dir, dst_dir);
    if (start.check != StartCheck::started)
        return start;
    running_ = true;
    started_at_ = now_();
    count_ = start.count;
    finished_ = 0;
    failed_ = 0;
    under_way_.clear();
    std::vector<LanePace::Listed> listed;
    for (const EntryWeight& entry : start.listed)
        listed.push_back({entry.type, entry.bytes});
    lane_pace_.start(listed);
    time_left_.reset();
    tick_->start();
    return start;
}

void RunController::stop() {
    run_.stop();
}

// Needs started_at_ to be set, as it is read unchecked; the callers here test it first.
std::chrono::milliseconds RunController::elapsed() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(now_() - *started_at_);
}

// The time is taken before started_at_ is cleared, and is zero when no run was being timed. File
// events still queued after this are ignored.
std::chrono::milliseconds RunController::finish() {
    running_ = false;
    tick_->stop();
    const std::chrono::milliseconds took(started_at_ ? elapsed() : std::chrono::milliseconds(0));
    started_at_.reset();
    return took;
}

std::optional<QString> RunController::time_text() {
    if (!started_at_)
        return std::nullopt;
    const std::chrono::milliseconds now = elapsed();
    return run_time_text(now, time_left_.follow(now, lane_pace_.left(now)));
}

void RunController::file_started(const std::string& name, const EntryWeight& weight) {
    if (!started_at_)
        return;
    lane_pace_.file_started(name, weight.type, weight.bytes, weight.pixels, elapsed());
    under_way_.started(QString::fromStdString(name));
    // Once a file has finished, the status names the last one finished instead.
    if (finished_ == 0)
        Q_EMIT under_way(under_way_.status_text(count_));
}

void RunController::file_finished(const std::string& name, const EntryWeight& weight) {
    if (!started_at_)
        return;
    lane_pace_.file_finished(name, weight.type, weight.bytes, weight.pixels, elapsed());
    under_way_.finished(QString::fromStdString(name));
    ++finished_;
    // A failed file counts in both: after three files with one failure, finished_ is 3 and failed_
    // is 1.
    if (weight.failed)
        ++failed_;
}

void RunController::file_advanced(const std::string& name, double share) {
    if (started_at_)
        lane_pace_.file_progress(name, share, elapsed());
}

}  // namespace tolvane
