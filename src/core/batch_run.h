#pragma once

#include "core/failure.h"
#include "core/image_conversion.h"
#include "core/job_settings.h"
#include "core/run/entry_result.h"
#include "core/run/memory_budget.h"
#include "core/run/run_sources.h"
#include "core/run/source_listing.h"
#include "core/run/stop_signal.h"
#include "core/run_report.h"

#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace tolvane {

enum class StartCheck {
    started,
    bad_source,       // no folder by that name; `message` says why when it could not be listed
    no_images,        // the destination was created all the same
    bad_destination,  // the destination cannot be created; `message` says why
    busy,             // a run is already in progress; nothing was done
};

struct StartResult {
    StartCheck check = StartCheck::bad_source;
    int count = 0;        // entries in the run, when started: its files and unreadable subfolders
    std::string dst;      // the destination as formed from its text, once the source was valid
    std::string message;  // the system's reason, for a destination or source it could not use
    // When started: the bytes of the files listed, by their lower-case extension (".png").
    std::map<std::string, uint64_t> bytes_by_type;
    // When started: each entry's type and size as listed (none for a folder; no pixels yet), in
    // the order the run starts them: the order of the list with one lane, the largest first with
    // several.
    std::vector<EntryWeight> listed;
};

// How a run reports back. Both are called on a worker thread, and must not call back into the
// run; a window posts them on to its event loop, in order.
struct RunEvents {
    // After each finished entry, whatever its outcome: i counts the finished entries from 1. The
    // name is relative to the source folder, its control characters escaped as in error lines,
    // so that a name shows on one line.
    std::function<void(int i, const std::string& name, const EntryWeight& weight)> progress;
    // Exactly once per started run, after its last progress, stopped or not. The run no longer
    // counts as in progress by then: the next start may go ahead.
    std::function<void(const RunReport& report)> done;
};

// What a run tells of each file as it converts, for a time left; called on worker threads too,
// under the same rules as RunEvents.
struct FileEvents {
    // A file's source is open for converting, its pixels known (the weight as progress will give
    // it), and later the share of its output written, from 0 to 1, on libvips' threads too. The
    // name is as progress gives it. A file converted again to learn its own error text
    // starts again. Neither is called for a file skipped before it was opened, nor for a folder.
    std::function<void(const std::string& name, const EntryWeight& weight)> started;
    std::function<void(const std::string& name, double share)> advanced;
};

// The option tolvane-batch serves a run's lanes with, as a worker process (see
// BatchRun::serve_lanes); not for users.
inline constexpr std::string_view LANE_WORKER_OPTION = "--lane-worker";

// The destination a run forms from its text: blanks around it ignored, and the "resized" folder
// inside the source (its text trimmed already) when empty.
std::string run_destination(const std::string& src, const std::string& dst_dir);

// One run at a time over the images directly inside a folder (or, when the settings say so, inside
// its subfolders too, each written into the same relative folder of the destination), on worker
// threads. Each file reads the settings once, when it starts: one snapshot, every text of it read
// once, turned into the file's plan (see FilePlan), which every step of that file and any second
// attempt at it then follow. Changes made during a run apply to the files started after them.
//
// Up to one file per core is converted at once. Each output name goes to one source of the run
// (see RunOutputs), the others failing with a line that names it. Files whose outputs could
// coincide (the same folder and base name, ignoring case) go to one lane, in list order, so that
// an output the settings changed during the run onto an earlier one's name still finds it; a run
// writing into its own source folder uses one lane, since an output may be another file's source.
// Several lanes start on the largest files first. Progress counts files as they finish; error
// lines keep the order of the list. A subfolder that cannot be read counts as an entry of the list
// that failed.
class BatchRun {
  public:
    BatchRun(const JobSettings& settings, RunEvents events);
    // Stops a run in progress and waits for its report.
    ~BatchRun();
    BatchRun(const BatchRun&) = delete;
    BatchRun& operator=(const BatchRun&) = delete;

    // Checks the source folder text, creates the destination (an empty text means the "resized"
    // folder inside the source), lists the images (see list_sources; the settings choose whether
    // subfolders count) and starts the workers on them. Every problem comes back as a check, never
    // as an exception.
    StartResult _start(const std::string& src_dir, const std::string& dst_dir);

    bool in_progress() const { return in_progress_; }

    // Ends the run in progress soon: no further file is started and the files being converted are
    // abandoned within a fraction of a second, their partial outputs removed; files already
    // written stay whole. The run still reports, marked as stopped. Any thread; does not wait.
    void stop();

    // How many files may be converted at once; 0 (the default) means one per core.
    void set_lanes(int lanes) { lanes_ = lanes; }
    // Worker threads per image pipeline; 0 (the default) means one when several lanes run and
    // the library's own count otherwise.
    void set_image_threads(int threads) { threads_per_image_ = threads; }
    // The memory the files converted at once may need together, in bytes; 0 (the default) means
    // default_memory_limit(). A file needing more fails; files together over it take turns.
    void set_memory_limit(uint64_t bytes) { memory_limit_ = bytes; }
    // The largest image, width times height, a file may declare (default 1 gigapixel).
    void set_max_pixels(uint64_t pixels) { max_pixels_ = pixels; }

    // Set between runs.
    void set_file_events(FileEvents events) { file_events_ = std::move(events); }

    // Lanes in worker processes: `program` started with `arguments` serves them (see serve_lanes),
    // each process converting a share of the list on lanes of its own, so that the locks inside
    // the image libraries of one process do not hold up the lanes of another. Everything else
    // stays as it is with threads: the order of the list, the settings read as each file starts,
    // the one memory budget, the stop. Empty (the default): every lane is a thread of this
    // process. Set between runs.
    void set_worker_program(std::filesystem::path program, std::vector<std::string> arguments);
    // How many processes share the lanes when a worker program is set: 1 keeps every lane in this
    // process; 0 (the default) chooses: one process for every LANES_PER_PROCESS lanes when the run
    // has many more files than lanes, this process alone otherwise (starting a process costs
    // more than a few files' conversion), and never so many that their own runtime would take
    // more than an eighth of the memory budget.
    void set_processes(int processes) { processes_ = processes; }
    // Measured on 13 cores: 10,000 tiny files took 4.9 s in processes of three lanes, 3.8 s of
    // two and 3.1 s of one; each process costs some 18 MiB more.
    static constexpr int LANES_PER_PROCESS = 2;

    // In a worker process: converts the files a run hands it, reading the run's messages with
    // `read` (at most the bytes asked for, 0 at the end) and answering with `write` (false once the
    // run is gone), until the run has no file left for it, stops it, or is gone. The process's
    // exit status.
    // `hook` is the file hook of the worker's lanes (see set_file_hook).
    static int serve_lanes(const std::function<size_t(char*, size_t)>& read,
                           const std::function<bool(std::string_view)>& write,
                           std::function<void(const std::string&, const StopSignal&)> hook = {});

    // For tests: called on a lane's thread as each file starts, after its settings were read and
    // before it is converted, so a test can hold a lane until it releases it, or until the run is
    // stopped (stop.wait). A stop raised meanwhile abandons that file. Set it between runs.
    using FileHook = std::function<void(const std::string& name, const StopSignal& stop)>;
    void set_file_hook(FileHook hook) { file_hook_ = std::move(hook); }

  private:
    // What the lanes of one run have counted so far.
    struct Tally {
        explicit Tally(const std::vector<ListedSource>& entries);

        std::mutex mutex;
        int finished = 0;
        int ok = 0;
        int skipped = 0;
        uint64_t bytes_written = 0;
        std::vector<std::optional<FailedEntry>> errors;       // by position in the file list
        std::set<std::string, std::less<>> max_size_ignored;  // format titles
        int larger = 0;
        // By position in the file list; an entry no lane finished stays as stopped.
        std::vector<SourceRecord> records;
        // With extra outputs: the outputs counted one by one, and those that failed alone, by
        // position in the file list.
        int outputs_written = 0;
        int outputs_skipped = 0;
        int outputs_failed = 0;
        int failed_by_outputs = 0;
        int extra_outputs = 0;  // the most a source of the run had
        std::vector<std::vector<FailedEntry>> output_errors;

        // Counts one finished entry and tells its progress.
        void add(size_t index, EntryResult result, const RunEvents& events);
    };
    struct Workers;
    // What every lane of a run, in this process or a worker, checks its files against: the run's
    // source files, and the output names they claim under the settings the run started with.
    struct RunClaims {
        RunClaims(const JobSettings& settings, const std::string& src, const std::string& dst,
                  const std::vector<ListedSource>& entries);
        std::vector<std::string> files;  // the entries that are files, not unreadable folders
        RunSources sources;
        RunOutputs outputs;
    };
    // What a worker process tells its run of each file, by the file's place in the list.
    struct IndexEvents {
        std::function<void(size_t index, uint64_t pixels)> started;
        std::function<void(size_t index, double share)> advanced;
    };
    int process_count(int lanes, size_t groups, uint64_t memory_limit) const;
    void stop_workers();  // tells the worker processes of the run in progress to stop
    // The lanes in `processes` worker processes; false when not one of them could be started or
    // served the run (then nothing was handed out, and the lanes are this process's threads).
    bool run_in_workers(Tally& tally, const std::string& src, const std::string& dst,
                        const std::vector<ListedSource>& entries,
                        const std::vector<std::vector<size_t>>& groups, int lanes, int processes,
                        MemoryBudget& budget);
    // Converts the entries on `lanes` lanes, taking their groups of coinciding outputs in the
    // order given.
    void _process(const std::string& src, const std::string& dst,
                  const std::vector<ListedSource>& entries,
                  const std::vector<std::vector<size_t>>& groups, int lanes);
    int lane_count(const std::string& src, const std::string& dst, size_t groups) const;
    // What a file's conversion tells of its start and its share written, for the file events.
    FileProgress progress_of(const ListedSource& entry, size_t index) const;
    // One entry converted (or failed) by a lane; nothing for a file the stop interrupted.
    // `settings` are the run's own, or in a worker process those the run handed with the file.
    std::optional<EntryResult> convert_entry(const JobSettings& settings, const std::string& src,
                                             const std::string& dst, const ListedSource& entry,
                                             size_t index, bool alone, const FileGuards& limits,
                                             const RunOutputs& outputs);
    // The same for a source with extra outputs, each counted and failing alone.
    std::optional<EntryResult> convert_outputs(const JobSettings& settings, const FilePlan& plan,
                                               const ListedSource& entry, size_t index, bool alone,
                                               const FileGuards& limits, const RunOutputs& outputs);

    const JobSettings& settings_;
    RunEvents events_;
    const IndexEvents* index_events_ = nullptr;  // set in a worker process
    std::filesystem::path worker_program_;
    std::vector<std::string> worker_arguments_;
    std::atomic<int> processes_{0};
    // The worker processes of the run in progress, so that a stop reaches them.
    std::mutex workers_mutex_;
    Workers* workers_ = nullptr;
    FileEvents file_events_;
    FileHook file_hook_;
    std::atomic<bool> in_progress_{false};
    StopSignal stop_;
    std::atomic<int> lanes_{0};
    std::atomic<int> threads_per_image_{0};
    std::atomic<uint64_t> memory_limit_{0};
    std::atomic<uint64_t> max_pixels_{DEFAULT_MAX_PIXELS};
    // The run's budget while it runs, so that a stop reaches the lanes waiting for memory.
    std::mutex budget_mutex_;
    MemoryBudget* budget_ = nullptr;
    // Lanes convert under the shared side; a file that must learn its own error text is converted
    // again under the exclusive side.
    std::shared_mutex library_;
    std::thread worker_;
};

}  // namespace tolvane
