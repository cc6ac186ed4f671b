#pragma once

#include "core/job_settings.h"
#include "storage/presets.h"

#include <cstdint>
#include <functional>
#include <optional>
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
    int processes = 0;          // processes sharing those lanes; 0 lets the run choose
    int threads = 0;            // worker threads per image; 0 means the run's own choice
    uint64_t memory_limit = 0;  // bytes; 0 means the run's default
    uint64_t max_pixels = 0;    // 0 means the run's default
    // The window's presets: --list-presets prints them; --preset NAME takes one's size and "pad"
    // (see apply_preset), --mode and --exact on the same line winning over it wherever they stand.
    bool list_presets = false;
    std::optional<std::string> preset;
    bool mode_given = false;
    bool exact_given = false;
    std::string report;  // where the run's JSON report goes at its end; empty for none
};

// The names one file operand (a folder named on the command line, not an option's value) stands
// for: on a system whose shell leaves patterns such as "Photos*" to the program, what it matches.
using OperandNames = std::function<std::vector<std::string>(const std::string& operand)>;

// Reads the command line into the settings; throws std::invalid_argument with a one-line message
// in the current language for a bad usage. Each file operand is first replaced by its names,
// when `operand_names` is given.
BatchOptions parse_batch_options(const std::vector<std::string>& args, JobSettings& settings,
                                 const OperandNames& operand_names = {});

// The preset options.preset of `presets` in the settings: its size as the exact size and "pad" as
// the mode, each unless the command line gave its own (--exact, --mode). Nothing without a preset.
// Throws std::invalid_argument, a usage error in the current language, for a name that is not a
// preset (case matters, as in the window) or a preset whose sides are not at least 1 pixel.
void apply_preset(const BatchOptions& options, const Presets& presets, JobSettings& settings);

// What --list-presets prints: one line per preset in the window's order, its width, a tab, its
// height, a tab and its name, the name's controls and bytes that are not UTF-8 escaped as in error
// lines, so that each preset is one line.
std::string preset_list(const Presets& presets);

// The command's help in the current language: its options, with the extensions and formats of the
// table of formats.
std::string batch_usage();

// "tolvane-batch" and the project's version.
std::string batch_version();

}  // namespace tolvane
