// The run's side of lanes in worker processes, driven as the window drives a run: what it tells
// of each file as it converts and at its end is what it tells with every lane a thread.
#include "core/batch_run.h"
#include "fixtures.h"
#include "platform/utf8_paths.h"
#include "run_recorder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace tolvane {
namespace {

using namespace tolvane::testing;

// What one run told, by file name.
struct Told {
    std::map<std::string, std::vector<std::string>> events;  // "started", "share", "finished"
    std::map<std::string, EntryWeight> started;
    std::map<std::string, std::vector<double>> shares;
    RunReport report;
    std::vector<int> numbers;  // the progress numbers, in the order told
};

// How the lanes run: as threads, in worker processes, or handed to a program that is no worker.
enum class Lanes { threads, workers, no_worker };

Told run_into(const fs::path& src, const fs::path& dst, Lanes lanes) {
    JobSettings settings;
    settings.set_mode("fit");
    settings.set_max_width("96");
    settings.set_max_height("96");
    settings.set_out_format("png");
    Recorder recorder;
    Told told;
    std::mutex mutex;
    BatchRun run(settings, recorder.events());
    run.set_lanes(4);
    // Room for one of these files at a time: the lanes of the workers wait for the run's memory.
    run.set_memory_limit(uint64_t(100) << 20);
    if (lanes != Lanes::threads) {
        // tolvane-batch --version prints its version and ends, as an older one would.
        run.set_worker_program(
            platform::path_from_utf8(TOLVANE_BATCH),
            {std::string(lanes == Lanes::workers ? LANE_WORKER_OPTION : "--version")});
        run.set_processes(2);
    }
    run.set_file_events({[&](const std::string& name, const EntryWeight& weight) {
                             const std::lock_guard lock(mutex);
                             told.events[name].push_back("started");
                             told.started[name] = weight;
                         },
                         [&](const std::string& name, double share) {
                             const std::lock_guard lock(mutex);
                             told.events[name].push_back("share");
                             told.shares[name].push_back(share);
                         }});
    recorder.on_progress = [&](int i, const std::string& name) {
        const std::lock_guard lock(mutex);
        told.events[name].push_back("finished");
        told.numbers.push_back(i);
    };
    fs::create_directories(dst);
    gradient(4, 4).pngsave((dst / "skipped.png").string().c_str());
    EXPECT_EQ(run._start(src.string(), dst.string()).check, StartCheck::started);
    recorder.wait();
    told.report = recorder.report;
    return told;
}

TEST(BatchWorkerProcesses, TellEachFileAndTheEndAsThreadsDo) {
    TempDir src, out;
    gradient(900, 700).pngsave((src / "large.png").string().c_str());
    for (int i = 0; i < 9; ++i)
        gradient(40 + i, 30)
            .jpegsave((src / ("small" + std::to_string(i) + ".jpg")).string().c_str());
    gradient(20, 20).pngsave((src / "skipped.png").string().c_str());
    write_file(src / "broken.jpg", "not an image at all");

    const Told threads = run_into(src.path(), out / "threads", Lanes::threads);
    const Told workers = run_into(src.path(), out / "workers", Lanes::workers);
    // A program that does not serve the run leaves every file to the run's own threads.
    const Told no_worker = run_into(src.path(), out / "no-worker", Lanes::no_worker);

    for (const Told* told : {&threads, &workers, &no_worker}) {
        EXPECT_EQ(told->report.ok, 10);
        EXPECT_EQ(told->report.skipped, 1);
        EXPECT_FALSE(told->report.stopped);
        EXPECT_EQ(told->numbers, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
        // Each converted file: its start, shares that only grow, then its end; a skip and a file
        // that is not an image, their end alone.
        for (const auto& [name, events] : told->events) {
            ASSERT_FALSE(events.empty()) << name;
            EXPECT_EQ(events.back(), "finished") << name;
            const bool converted = name != "skipped.png" && name != "broken.jpg";
            EXPECT_EQ(events.front(), converted ? "started" : "finished") << name;
            double before = 0;
            for (double share :
                 told->shares.count(name) ? told->shares.at(name) : std::vector<double>{}) {
                EXPECT_GT(share, before) << name;
                EXPECT_LE(share, 1.0) << name;
                before = share;
            }
        }
    }
    EXPECT_EQ(workers.report.errors, threads.report.errors);
    EXPECT_EQ(workers.report.bytes_written, threads.report.bytes_written);
    ASSERT_EQ(workers.report.sources.size(), threads.report.sources.size());
    for (size_t i = 0; i < threads.report.sources.size(); ++i) {
        const SourceRecord& a = threads.report.sources[i];
        const SourceRecord& b = workers.report.sources[i];
        EXPECT_EQ(b.name, a.name);
        EXPECT_EQ(b.outcome, a.outcome) << a.name;
        EXPECT_EQ(b.width_in, a.width_in) << a.name;
        EXPECT_EQ(b.error, a.error) << a.name;
        ASSERT_EQ(b.outputs.size(), a.outputs.size()) << a.name;
        for (size_t k = 0; k < a.outputs.size(); ++k) {
            EXPECT_EQ(b.outputs[k].bytes, a.outputs[k].bytes) << a.name;
            EXPECT_EQ(b.outputs[k].width, a.outputs[k].width) << a.name;
        }
    }
    ASSERT_EQ(workers.started.size(), threads.started.size());
    for (const auto& [name, weight] : threads.started) {
        EXPECT_EQ(workers.started.at(name).pixels, weight.pixels) << name;
        EXPECT_EQ(workers.started.at(name).bytes, weight.bytes) << name;
        EXPECT_EQ(workers.started.at(name).type, weight.type) << name;
    }
}

}  // namespace
}  // namespace tolvane
