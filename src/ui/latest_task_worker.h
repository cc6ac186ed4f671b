#pragma once

#include "core/run/stop_signal.h"

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace tolvane {

// A thread of its own that runs one task at a time, and only the latest one it was given: a new
// task raises the stop of the task in progress and replaces any task still waiting, so that work
// asked for by an older state ends within a fraction of a second instead of holding up the
// newer one. Tasks report back by posting to an object of the UI thread.
class LatestTaskWorker {
  public:
    using Task = std::function<void(StopSignal& stop)>;

    LatestTaskWorker();
    // Stops the task in progress and waits for it to return.
    ~LatestTaskWorker();
    LatestTaskWorker(const LatestTaskWorker&) = delete;
    LatestTaskWorker& operator=(const LatestTaskWorker&) = delete;

    void submit(Task task);
    // Stops the task in progress and drops the one waiting.
    void cancel();

  private:
    void work();

    std::mutex mutex_;
    std::condition_variable wake_;
    Task pending_;
    std::shared_ptr<StopSignal> current_stop_;  // of the task in progress
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace tolvane
