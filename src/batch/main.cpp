// tolvane-batch: the conversion of a whole folder from the command line, for scripts and
// benchmarks, with the same rules as the window.
#include "batch/batch_options.h"
#include "core/batch_run.h"
#include "core/control_escapes.h"
#include "core/run/vips_runtime.h"
#include "core/run_estimate.h"
#include "core/writing/quality_search.h"
#include "platform/utf8_paths.h"
#include "storage/presets.h"
#include "storage/run_report_file.h"
#include "storage/settings_file.h"
#include "texts/summary.h"
#include "texts/texts.h"

#include "platform/child_process.h"
#include "platform/command_line.h"
#include "platform/console_output.h"
#include "platform/console_stop.h"

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <iostream>
#include <mutex>

namespace {

using namespace tolvane;

// A worker process: converts the files its run hands it over the standard input and output. It
// is in a process group of its own, so a Control+C at the terminal reaches only the run, which
// stops its workers itself; a run that is gone ends its input, which stops it too.
int serve_as_worker() {
    BatchRun::FileHook hook;
    // For tests: a worker that ends abruptly as it starts the file of that name, as one the image
    // library brought down would.
    if (const char* name = std::getenv("TOLVANE_TEST_WORKER_ENDS_ON"); name && *name) {
        hook = [ends_on = std::string(name)](const std::string& file, const StopSignal&) {
            if (file == ends_on)
                std::_Exit(3);
        };
    }
    return BatchRun::serve_lanes(platform::read_standard_input, platform::write_standard_output,
                                 std::move(hook));
}
using platform::ConsoleStop;
using platform::ConsoleStops;

// A stop from the console (Control+C, SIGINT, SIGTERM, SIGHUP, the console closed) stops the run
// as the window's Stop button does: the files in progress are abandoned, leaving nothing behind,
// and the summary of what was done is printed. The exit status is 128 + the signal's number.
class StopOnConsole {
  public:
    StopOnConsole(const ConsoleStops& stops, std::function<void()> stop)
        : watch_(stops, [stop = std::move(stop)] {
              stop();
              // Into the error stream's buffer itself: std::cerr would first flush std::cout,
              // which may be a pipe that is full for now.
              const std::string line = "tolvane-batch: " + t("stopping") + "\n";
              std::streambuf& error = *std::cerr.rdbuf();
              error.sputn(line.data(), static_cast<std::streamsize>(line.size()));
              error.pubsync();
          }) {}

    // The request's exit status, or 0 when there was none.
    int status() const {
        const ConsoleStop received = watch_.received();
        return received == ConsoleStop::none ? 0 : 128 + static_cast<int>(received);
    }

  private:
    platform::StopOnConsole watch_;
};

// "Please select a valid source folder.", with the system's reason when there is one.
std::string source_problem(const std::string& message) {
    return t("err_src") + (message.empty() ? "" : " (" + escape_controls(message) + ")");
}

// The presets the window shows: those of its presets file, else the built-in ones of the window's
// language. A file that is there but does not read is said on the standard error, once; the
// built-in presets stand in for it, as in the window.
Presets window_presets() {
    const PresetsRead read = read_presets(settings_lang(load_config(), detect_lang()));
    if (read.unreadable) {
        std::cerr << "tolvane-batch: "
                  << t("batch_presets_unreadable",
                       {{"path", escape_controls(platform::utf8_of(PRESETS_PATH()))}})
                  << "\n";
    }
    return read.presets;
}

// The run's estimate, from files rendered into memory: nothing is written, not even the
// destination folder.
int estimate(const BatchOptions& options, const JobSettings& settings, const ConsoleStops& stops) {
    set_threads_per_image(options.threads);
    MemoryBudget budget(options.memory_limit > 0 ? options.memory_limit : default_memory_limit());
    FileGuards limits;
    limits.memory = &budget;
    if (options.max_pixels > 0)
        limits.max_pixels = options.max_pixels;
    StopSignal stop;
    RunEstimate estimate;
    int stopped = 0;
    {
        const StopOnConsole watch(stops, [&stop, &budget] {
            stop.raise();
            budget.wake_all();
        });
        estimate = estimate_run(settings, options.src, options.dst, &stop, &limits);
        stopped = watch.status();
    }
    if (!estimate.source_ok) {
        std::cerr << "tolvane-batch: " << source_problem(estimate.message) << "\n";
        return 2;
    }
    if (stopped != 0)
        return stopped;
    if (estimate.files == 0) {
        std::cerr << "tolvane-batch: " << t("no_images") << "\n";
        return 2;
    }
    const auto number = [](auto n) { return std::to_string(n); };
    std::cout << t("batch_estimate_source",
                   {{"files", number(estimate.files)}, {"bytes", number(estimate.bytes_in)}})
              << std::endl;
    if (estimate.sample == 0) {
        // Nothing to scale from: an estimate of 0 bytes would read as a fact.
        std::cerr << "tolvane-batch: " << t("batch_estimate_none") << "\n";
        return 1;
    }
    std::cout << t("batch_estimate_sample", {{"sample", number(estimate.sample)},
                                             {"in", number(estimate.sample_bytes_in)},
                                             {"out", number(estimate.sample_bytes_out)}})
              << "\n"
              << t("batch_estimate", {{"bytes", number(estimate.bytes_out)},
                                      {"files", number(estimate.files)},
                                      {"sample", number(estimate.sample)}})
              << std::endl;
    return 0;
}

int run(const std::vector<std::string>& args, const ConsoleStops& stops) {
    set_lang(detect_lang());
    JobSettings settings;
    BatchOptions options;
    try {
        options = parse_batch_options(args, settings, platform::operand_names);
        if (options.list_presets && !options.help && !options.version) {
            std::cout << preset_list(window_presets()) << std::flush;
            return 0;
        }
        if (options.preset && !options.help && !options.version)
            apply_preset(options, window_presets(), settings);
    } catch (const std::exception& e) {
        // The message may quote an argument, which is the user's text.
        std::cerr << "tolvane-batch: "
                  << t("batch_see_help", {{"error", escape_controls(e.what())}}) << "\n";
        return 2;
    }
    if (options.help) {
        std::cout << batch_usage();
        return 0;
    }
    if (options.version) {
        std::cout << batch_version() << "\n";
        return 0;
    }
    if (options.estimate)
        return estimate(options, settings, stops);

    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    int total = 0;
    int failures = 0;
    RunReport finished_report;
    RunEvents events;
    events.progress = [&](int i, const std::string& name, const EntryWeight&) {
        std::lock_guard lock(mutex);
        // Flushed line by line, so a pipe or a file shows every finished file at once.
        std::cout << "[" << i << "/" << total << "] " << name << std::endl;
    };
    events.done = [&](const RunReport& report) {
        std::lock_guard lock(mutex);
        std::cout << run_summary(report) << std::endl;
        failures = static_cast<int>(report.errors.size());
        if (!options.report.empty())
            finished_report = report;
        done = true;
        finished.notify_one();
    };

    // For measuring the size option: the quality each file got, on standard error.
    if (const char* debug = std::getenv("TOLVANE_DEBUG_QUALITY"); debug && *debug) {
        set_quality_search_observer([](const std::string& path, const QualitySearch& search) {
            std::fprintf(stderr, "quality %d after %d encodings, %zu bytes: %s\n", search.quality,
                         search.encodings, search.bytes.size(), escape_controls(path).c_str());
        });
    }
    BatchRun batch(settings, events);
    batch.set_lanes(options.jobs);
    // Lanes beyond a few are worker processes of this same program (see serve_as_worker).
    try {
        batch.set_worker_program(platform::own_program(), {std::string(LANE_WORKER_OPTION)});
    } catch (const std::exception&) {
        // Not found: every lane stays a thread of this process.
    }
    batch.set_processes(options.processes);
    batch.set_image_threads(options.threads);
    if (options.memory_limit > 0)
        batch.set_memory_limit(options.memory_limit);
    if (options.max_pixels > 0)
        batch.set_max_pixels(options.max_pixels);
    StartResult start;
    {
        // Held until the count is known, so no progress line can print a total of 0.
        std::unique_lock lock(mutex);
        start = batch._start(options.src, options.dst);
        total = start.count;
    }
    switch (start.check) {
        case StartCheck::started:
            break;
        case StartCheck::bad_source:
            std::cerr << "tolvane-batch: " << source_problem(start.message) << "\n";
            return 2;
        case StartCheck::no_images:
            std::cerr << "tolvane-batch: " << t("no_images") << "\n";
            return 2;
        case StartCheck::bad_destination:
            std::cerr << "tolvane-batch: "
                      << t("batch_err_dst",
                           {{"e", escape_controls(start.dst + ": " + start.message)}})
                      << "\n";
            return 2;
        case StartCheck::busy:
            return 2;
    }
    const StopOnConsole watch(stops, [&batch] { batch.stop(); });
    std::unique_lock lock(mutex);
    finished.wait(lock, [&] { return done; });
    if (!options.report.empty()) {
        try {
            save_run_report(platform::path_from_utf8(options.report), finished_report, settings);
        } catch (const std::exception& e) {
            std::cerr << "tolvane-batch: "
                      << t("batch_report_error",
                           {{"e", escape_controls(options.report + ": " + e.what())}})
                      << "\n";
            if (watch.status() == 0)
                return 2;
        }
    }
    if (watch.status() != 0)
        return watch.status();
    return failures > 0 ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && argv[1] == LANE_WORKER_OPTION)
        return serve_as_worker();
    // Before any thread starts, so that every thread leaves the console's stops to the watch.
    const ConsoleStops stops;
    // The texts read on the console in every language. Progress into a pipe whose reader has gone
    // (`| head -1`) is of no further use, but the run is: those writes just fail, and the run goes
    // on to its end.
    const platform::ConsoleOutput output;
    try {
        return run(platform::command_arguments(argc, argv), stops);
    } catch (const std::exception& e) {
        std::cerr << "tolvane-batch: " << escape_controls(e.what()) << "\n";
        return 2;
    }
}
