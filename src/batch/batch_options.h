#pragma once

#include "core/job_settings.h"

#include <cstdint>
#include <functional>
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

// The names one file operand (a folder named on the command line, not an option's value) stands
// for: on a system whose shell leaves patterns such as "Photos*" to the program, what it matches.
using OperandNames = std::function<std::vector<std::string>(const std::string& operand)>;

// Reads the command line into the settings; throws std::invalid_argument with a one-line message
// in the current language for a bad usage. Each file operand is first replaced by its names,
// when `operand_names` is given.
BatchOptions parse_batch_options(const std::vector<std::string>& args, JobSettings& settings,
                                 const OperandNames& operand_names = {});

// The command's help in the current language: its options, with the extensions and formats of the
// table of formats.
std::string batch_usage();

// "tolvane-batch" and the project's version.
std::string batch_version();

}  // namespace tolvane
