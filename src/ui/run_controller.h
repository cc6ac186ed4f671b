#pragma once

#include "core/batch_run.h"
#include "core/run/lane_pace.h"
#include "ui/run_time_text.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include <chrono>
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

  Q_SIGNALS:
    // An entry of the run finished, whatever its outcome: `done` counts them from 1.
    void progressed(int done, const QString& name);
    // Each second of a run, for the times shown.
    void tick();
    // Exactly once per started run, after its last progress, stopped or not.
    void finished(const RunReport& report);

  private:
    void file_started(const std::string& name, const EntryWeight& weight);
    void file_finished(const std::string& name, const EntryWeight& weight);
    void file_advanced(const std::string& name, double share);

    QElapsedTimer clock_;
    LanePace lane_pace_;
    TimeLeftEstimate time_left_{LANE_PACE_FOLLOW_SECONDS};
    QTimer* tick_;
    bool running_ = false;
    BatchRun run_;  // last: its worker posts to this object until it is gone
};

}  // namespace tolvane
