#pragma once

// The size a run's outputs will take, estimated from a few of its files rendered into memory.

#include "core/image_conversion.h"
#include "core/job_settings.h"
#include "core/run/source_listing.h"
#include "core/run/stop_signal.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tolvane {

// The files a run started now would convert, listed as BatchRun::_start lists them, without
// creating the destination or anything else.
struct RunListing {
    std::string dst;  // the destination as the run forms it ("resized" in the source when empty)
    // The files, relative to the source folder, in run order; unreadable subfolders left out.
    std::vector<std::string> files;
    bool source_ok = false;  // false: no such folder, or it cannot be listed (`message` says why)
    std::string message;
};
RunListing list_run_files(const JobSettings& settings, const std::string& src_dir,
                          const std::string& dst_dir);

// At most this many files are rendered for an estimate.
inline constexpr int ESTIMATE_SAMPLE_LIMIT = 8;

// Up to `limit` positions of a listing of `count` files, spread evenly over it, in order.
std::vector<size_t> spread_sample(size_t count, int limit = ESTIMATE_SAMPLE_LIMIT);

struct RunEstimate {
    bool source_ok = false;  // false: the source folder could not be listed (`message` says why)
    std::string message;
    bool stopped = false;   // the stop was raised: the numbers are incomplete
    int files = 0;          // files in the run
    uint64_t bytes_in = 0;  // their total size
    int sample = 0;         // files of the sample rendered (failed ones are left out)
    uint64_t sample_bytes_in = 0;
    uint64_t sample_bytes_out = 0;
    uint64_t bytes_out = 0;  // the estimated total of the run's outputs; 0 with an empty sample
};

// Lists the run (see list_run_files), renders the sample's files into memory the way the run would
// write them (render_preview without display copies) and scales their outputs to the whole run.
// Nothing is written. With a stop signal, raising it ends the estimate soon, marked as stopped;
// with limits, each file answers to them like a run's file. Safe on a worker thread while no run
// is going; never throws.
RunEstimate estimate_run(const JobSettings& settings, const std::string& src_dir,
                         const std::string& dst_dir, StopSignal* stop = nullptr,
                         const FileGuards* limits = nullptr);

}  // namespace tolvane
