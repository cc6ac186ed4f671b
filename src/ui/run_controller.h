#pragma once

#include "core/batch_run.h"
#include "core/run/lane_pace.h"
#include "ui/files_under_way.h"
#include "ui/run_time_text.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>
#include <string>

class QTimer;

namespace tolvane {

// The window's side of the core's run: the run's reports, told on the worker threads, come back
// as signals on the UI thread in the order they were posted, and the run's clock gives the time
// elapsed and left. Destroyed, it stops a run in progress and waits for its report, which is
// dropped.
class RunController : public QObject {
    Q_OBJECT
  public:
    explicit RunController(const JobSettings& settings, QObject* parent = nullptr);
    ~RunController() override;

    // For tests to set its lanes and hold them.
    BatchRun& batch_run() { return run_; }

    // Starts a run over the source; once started, it is under way and its clock runs.
    StartResult start(const std::string& src_dir, const std::string& dst_dir);
    // The run in progress ends at once, its finished files kept; its report follows.
    void stop();
    // From a start until its report is handled: the core may already take the next start once it
    // has posted the report, but the window starts again only once it has shown it.
    bool running() const { return running_; }
    // The report was handled: no longer under way, and how long the run took (nothing when it
    // was not timed).
    std::chrono::milliseconds finish();
    // The time elapsed and left while the run is timed.
    std::optional<QString> time_text();
    // The entries of this run that failed so far.
    int failed_so_far() const { return failed_; }

    // For tests: the clock the run is timed by, in place of the steady clock. Set between runs.
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    void set_clock(Clock clock) { now_ = std::move(clock); }
    // For tests: called on a lane's thread once a file's start has been posted to the window, so
    // that a test can hold the file there, under way. Set between runs.
    using BegunHook = std::function<void(const std::string& name)>;
    void set_file_begun_hook(BegunHook hook) { begun_hook_ = std::move(hook); }

  Q_SIGNALS:
    // An entry of the run finished, whatever its outcome: `done` counts them from 1.
    void progressed(int done, const QString& name);
    // A file began while no entry has finished yet: the status text that names the files under
    // way ("[0/30] p01.jpg, p02.jpg").
    void under_way(const QString& status);
    // Each second of a run, for the times shown.
    void tick();
    // Exactly once per started run, after its last progress, stopped or not.
    void finished(const RunReport& report);

  private:
    void file_started(const std::string& name, const EntryWeight& weight);
    void file_finished(const std::string& name, const EntryWeight& weight);
    void file_advanced(const std::string& name, double share);

    std::chrono::milliseconds elapsed() const;

    Clock now_ = std::chrono::steady_clock::now;
    std::optional<std::chrono::steady_clock::time_point> started_at_;  // while timed
    int count_ = 0;                                                    // entries in the run
    int finished_ = 0;                                                 // entries finished so far
    int failed_ = 0;
    FilesUnderWay under_way_;
    BegunHook begun_hook_;
    LanePace lane_pace_;
    TimeLeftEstimate time_left_{LANE_PACE_FOLLOW_SECONDS};
    QTimer* tick_;
    bool running_ = false;
    BatchRun run_;  // last: its worker posts to this object until it is gone
};

}  // namespace tolvane
