#pragma once

#include "core/job_settings.h"

#include <array>
#include <atomic>
#include <functional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace tolvane {

// Source files are chosen by these endings of their lower-case names.
inline constexpr std::array<std::string_view, 7> EXTENSIONS = {".png",  ".jpg",  ".jpeg", ".bmp",
                                                               ".webp", ".tiff", ".gif"};

bool has_image_extension(const std::string& name);

enum class StartCheck {
    started,
    bad_source,
    no_images,
    busy,  // a run is already in progress; nothing was done
};

struct StartResult {
    StartCheck check = StartCheck::bad_source;
    int count = 0;  // files in the run, when started
};

// How a run reports back. Both are called on the worker thread; a window posts them on to its
// event loop, in order.
struct RunEvents {
    // After each file, whatever its outcome: i counts the finished files from 1.
    std::function<void(int i, const std::string& name)> progress;
    // After the last file: files written, files skipped, one "{name} : {e}" line per failure, and
    // the destination folder as used.
    std::function<void(int ok, int skipped, const std::vector<std::string>& errors,
                       const std::string& dst)>
        done;
};

// One run at a time over the images directly inside a folder, on a worker thread. The settings
// are read live, file by file, so changes made during a run apply to the files after them.
//
// Up to one file per core is converted at once. Files whose outputs could coincide (the same base
// name, ignoring case) go to one lane, in list order, so the later one still finds the earlier
// output; a run writing into its own source folder uses one lane, since an output may be another
// file's source. Progress counts files as they finish; error lines keep the order of the list.
class BatchRun {
  public:
    BatchRun(const JobSettings& settings, RunEvents events);
    // Stops taking new files and waits for the file in progress, whose write is atomic.
    ~BatchRun();
    BatchRun(const BatchRun&) = delete;
    BatchRun& operator=(const BatchRun&) = delete;

    // Checks the source folder text, creates the destination (an empty text means the "resized"
    // folder inside the source), lists the images and starts the worker on them. Throws when the
    // destination cannot be created or the source cannot be listed.
    StartResult _start(const std::string& src_dir, const std::string& dst_dir);

    bool in_progress() const { return in_progress_; }

    // Called once the completion event has been handled: the next start may go ahead.
    void finish();

    // No further files are taken; the file in progress completes and no completion is reported.
    void stop();

    // How many files may be converted at once; 0 (the default) means one per core.
    void set_lanes(int lanes) { lanes_ = lanes; }
    // Worker threads per image pipeline; 0 (the default) means one when several lanes run and
    // the library's own count otherwise.
    void set_image_threads(int threads) { threads_per_image_ = threads; }

  private:
    struct Tally;
    void _process(const std::string& src, const std::string& dst,
                  const std::vector<std::string>& files);
    int lane_count(const std::string& src, const std::string& dst, size_t groups) const;
    void convert_into(Tally& tally, const std::string& src, const std::string& dst,
                      const std::vector<std::string>& files, size_t index, bool alone);

    const JobSettings& settings_;
    RunEvents events_;
    std::atomic<bool> in_progress_{false};
    std::atomic<bool> stop_{false};
    std::atomic<int> lanes_{0};
    std::atomic<int> threads_per_image_{0};
    // Lanes convert under the shared side; a file that must learn its own error text is converted
    // again under the exclusive side.
    std::shared_mutex library_;
    std::thread worker_;
};

}  // namespace tolvane
