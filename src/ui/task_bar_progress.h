#pragma once

#include <QWidget>

namespace tolvane {

// The run's progress on the window's entry in the task bar or the launcher, where the desktop
// draws one; nothing elsewhere. Only grows within a run; `clear` takes it away at the end.
class TaskBarProgress {
  public:
    explicit TaskBarProgress(QWidget* window);
    ~TaskBarProgress();
    TaskBarProgress(const TaskBarProgress&) = delete;
    TaskBarProgress& operator=(const TaskBarProgress&) = delete;

    // `share` from 0 to 1 of the run done; `failing` when files have failed so far.
    void show(double share, bool failing = false);
    void clear();

    // For tests: the share last shown, below 0 when none is, and whether it tells failures.
    double shown_share() const { return shown_share_; }
    bool shown_failing() const { return shown_failing_; }

  private:
    [[maybe_unused]] QWidget* window_;
    double shown_share_ = -1;
    bool shown_failing_ = false;
    struct System;
    System* system_ = nullptr;
};

}  // namespace tolvane
