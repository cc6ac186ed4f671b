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

  private:
    [[maybe_unused]] QWidget* window_;
    struct System;
    System* system_ = nullptr;
};

}  // namespace tolvane
