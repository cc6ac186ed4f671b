/*
 * Hands tasks to a single thread through one slot guarded by a mutex: submit() overwrites the slot
 * and raises the running task's stop, and work() empties it.
 */
#include "latest_task_worker.h"

namespace tolvane {

// thread_ is declared last, so the mutex, condition and slot exist before work() starts.
LatestTaskWorker::LatestTaskWorker() : thread_([this] { work(); }) {}

LatestTaskWorker::~LatestTaskWorker() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
        pending_ = nullptr;
        if (current_stop_)
            current_stop_->raise();
    }
    wake_.notify_all();
    thread_.join();
}

void LatestTaskWorker::submit(Task task) {
    {
        const std::lock_guard lock(mutex_);
        pending_ = std::move(task);
        if (current_stop_)
            current_stop_->raise();
    }
    wake_.notify_all();
}

void LatestTaskWorker::cancel() {
    const std::lock_guard lock(mutex_);
    pending_ = nullptr;
    if (current_stop_)
        current_stop_->raise();
}

void LatestTaskWorker::work() {
    for (;;) {
        Task task;
        std::shared_ptr<StopSignal> stop;
        {
            std::unique_lock lock(mutex_);
            current_stop_.reset();
            wake_.wait(lock, [this] { return stopping_ || pending_ != nullptr; });
            if (stopping_)
                return;
            task = std::move(pending_);
            pending_ = nullptr;
            // A fresh stop for each task: one raised for an older task must not end this one.
            stop = std::make_shared<StopSignal>();
            current_stop_ = stop;
        }
        // Runs outside the lock, so submit() and cancel() can raise its stop meanwhile; a task
        // that ignores it delays the destructor's join.
        task(*stop);
    }
}

}  // namespace tolvane
