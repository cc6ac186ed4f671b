#pragma once

#include "core/job_settings.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tolvane {

struct BatchOptions {
    bool help = false;
    bool version = false;
    bool estimate = false;  // print the run's estimated output and write nothing
    std::string src;
    std::string dst;
    int jobs = 0;               // files converted at once; 0 means one per core
    int threads = 0;            // worker threads per image; 0 means the run's own choice
    uint64_t memory_limit = 0;  // bytes; 0 means the run's default
    uint64_t max_pixels = 0;    // 0 means the run's default
};

// Reads the command line into the settings; throws std::invalid_argument with a one-line message
// in the current language for a bad usage.
BatchOptions parse_batch_options(const std::vector<std::string>& args, JobSettings& settings);

// The command's help in the current language: its options, with the extensions and formats of the
// table of formats.
std::string batch_usage();

// "tolvane-batch" and the project's version.
std::string batch_version();

}  // namespace tolvane
