/*
 * Gathers what a batch run reports through its callbacks, so that a test can start a run, block
 * until the final report and then check plain fields. Both callbacks and the wait share one mutex;
 * the report callback sets the flag the waiter looks for and wakes it. The callbacks point back at
 * the recorder, so it must stay in place and outlive their last call.
 */
#pragma once

#include "core/batch_run.h"

#include <condition_variable>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace tolvane::testing {

// Collects a run's events and lets the test wait for its end.
struct Recorder {
    RunEvents events() {
        return {[this](int i, const std::string& name, const EntryWeight& weight) {
                    std::lock_guard lock(mutex);
                    progress.emplace_back(i, name);
                    weights.push_back(weight);
                    // Runs with the mutex held: a hook that calls wait() or locks the mutex itself
                    // would deadlock.
                    if (on_progress)
                        on_progress(i, name);
                    finished.notify_all();
                },
                [this](const RunReport& report_) {
                    std::lock_guard lock(mutex);
                    ++reports;
                    report = report_;
                    ok = report.ok;
                    skipped = report.skipped;
                    errors = report.errors;
                    dst = report.dst;
                    done = true;
                    finished.notify_all();
                }};
    }
    void wait() {
        std::unique_lock lock(mutex);
        // Progress wakes this too, so the flag decides. It stays true after a run: set it back to
        // false before waiting for another.
        finished.wait(lock, [&] { return done; });
    }

    std::mutex mutex;
    std::condition_variable finished;
    std::function<void(int, const std::string&)> on_progress;
    std::vector<std::pair<int, std::string>> progress;
    std::vector<EntryWeight> weights;  // beside progress
    // -1 until a report arrives, so that no report is not taken for a count of zero.
    int ok = -1, skipped = -1;
    std::vector<std::string> errors;
    std::string dst;
    RunReport report;
    int reports = 0;
    bool done = false;
};

// The names a run's progress gave, in any order.
inline std::set<std::string> names_of(const Recorder& recorder) {
    std::set<std::string> names;
    for (const auto& [i, name] : recorder.progress)
        names.insert(name);
    return names;
}

}  // namespace tolvane::testing
