// Measures the preview of one file as a change of quality asks for it: each run renders the file
// at the next lower quality, with the display copies, under the default memory budget, and prints
// its wall and CPU time (all threads of the process), the output's size and bytes.
//
//   tolvane-preview-bench FOLDER NAME [RUNS] [fit WxH | none] [FORMAT [bytes | cached]]
//
// Defaults: 5 runs, fit 1920x1080, jpg, from quality 85 down. "cached" renders through a cache
// as the preview window does: the first run renders the file, the others encode kept pixels.
#include "core/preview.h"
#include "core/run/memory_budget.h"

#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

double seconds(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace tolvane;
    if (argc < 3) {
        std::fprintf(stderr,
                     "usage: %s FOLDER NAME [RUNS] [fit WxH | none] [FORMAT [bytes | cached]]\n",
                     argv[0]);
        return 2;
    }
    const int runs = argc > 3 ? std::atoi(argv[3]) : 5;
    JobSettings settings;
    settings.set_mode("fit");
    settings.set_max_width("1920");
    settings.set_max_height("1080");
    int at = 4;
    if (argc > at && std::string(argv[at]) == "none") {
        settings.set_mode("none");
        ++at;
    } else if (argc > at + 1 && std::string(argv[at]) == "fit") {
        const std::string size = argv[at + 1];
        settings.set_max_width(size.substr(0, size.find('x')));
        settings.set_max_height(size.substr(size.find('x') + 1));
        at += 2;
    }
    settings.set_out_format(argc > at ? argv[at] : "jpg");
    // "bytes" after the format: without the display copies, as the estimate renders.
    const bool bytes_only = argc > at + 1 && std::string(argv[at + 1]) == "bytes";
    const bool cached = argc > at + 1 && std::string(argv[at + 1]) == "cached";
    PreviewCache cache;
    MemoryBudget budget(default_memory_limit());
    FileGuards limits;
    limits.memory = &budget;
    for (int run = 0; run < runs; ++run) {
        settings.set_quality(85 - run);
        const double wall = seconds(CLOCK_MONOTONIC);
        const double cpu = seconds(CLOCK_PROCESS_CPUTIME_ID);
        const PreviewResult result =
            render_preview(settings, argv[1], argv[2], nullptr, &limits,
                           bytes_only ? PreviewDisplay::bytes_only : PreviewDisplay::with_pixels,
                           cached ? &cache : nullptr);
        const double cpu_spent = seconds(CLOCK_PROCESS_CPUTIME_ID) - cpu;
        const double wall_spent = seconds(CLOCK_MONOTONIC) - wall;
        if (!result.ok()) {
            std::fprintf(stderr, "%s\n", english_text(*result.failure).c_str());
            return 1;
        }
        std::printf("quality %d: %.3f s wall, %.3f s CPU, %dx%d, %zu bytes, shown %dx%d%s%s\n",
                    85 - run, wall_spent, cpu_spent, result.width, result.height,
                    result.encoded.size(), result.output.width, result.output.height,
                    result.display_reduced ? " (reduced)" : "",
                    cached && cache.hits() > 0 ? " (kept pixels)" : "");
    }
    return 0;
}
