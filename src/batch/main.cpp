// tolvane-batch: the conversion of a whole folder from the command line, for scripts and
// benchmarks, with the same rules as the window.
#include "batch/batch_options.h"
#include "core/batch_run.h"
#include "ui/texts.h"

#include <condition_variable>
#include <exception>
#include <iostream>
#include <mutex>

namespace {

using namespace tolvane;

int run(const std::vector<std::string>& args) {
    set_lang(detect_lang());
    JobSettings settings;
    BatchOptions options;
    try {
        options = parse_batch_options(args, settings);
    } catch (const std::exception& e) {
        std::cerr << "tolvane-batch: " << e.what() << "\n" << batch_usage();
        return 2;
    }
    if (options.help) {
        std::cout << batch_usage();
        return 0;
    }

    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    int total = 0;
    int failures = 0;
    RunEvents events;
    events.progress = [&](int i, const std::string& name) {
        std::lock_guard lock(mutex);
        std::cout << "[" << i << "/" << total << "] " << name << "\n";
    };
    events.done = [&](const RunReport& report) {
        std::lock_guard lock(mutex);
        std::cout << t("done_status",
                       {{"ok", std::to_string(report.ok)}, {"sk", std::to_string(report.skipped)}})
                  << "\n";
        if (!report.errors.empty()) {
            std::cout << t("errors") << "\n";
            for (const auto& line : report.errors)
                std::cout << line << "\n";
        }
        std::cout.flush();
        failures = static_cast<int>(report.errors.size());
        done = true;
        finished.notify_one();
    };

    BatchRun batch(settings, events);
    batch.set_lanes(options.jobs);
    batch.set_image_threads(options.threads);
    StartResult start;
    {
        // Held until the count is known, so no progress line can print a total of 0.
        std::unique_lock lock(mutex);
        start = batch._start(options.src, options.dst);
        total = start.count;
    }
    if (start.check == StartCheck::bad_source) {
        std::cerr << "tolvane-batch: " << t("err_src") << "\n";
        return 2;
    }
    if (start.check == StartCheck::bad_destination) {
        std::cerr << "tolvane-batch: " << start.dst << ": " << start.message << "\n";
        return 2;
    }
    if (start.check == StartCheck::no_images) {
        std::cerr << "tolvane-batch: " << t("no_images") << "\n";
        return 2;
    }
    std::unique_lock lock(mutex);
    finished.wait(lock, [&] { return done; });
    return failures > 0 ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return run(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::exception& e) {
        std::cerr << "tolvane-batch: " << e.what() << "\n";
        return 2;
    }
}
