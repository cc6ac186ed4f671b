#pragma once

#include "core/formats/picture.h"
#include "core/job_settings.h"
#include "core/reading/decode_watch.h"
#include "core/reading/identification.h"
#include "core/reading/source_file.h"
#include "core/rendering/resampling.h"
#include "core/rendering/resize_plan.h"
#include "core/run/file_plan.h"
#include "core/run/memory_budget.h"
#include "core/run/memory_estimate.h"
#include "core/run/run_sources.h"
#include "core/run/stop_signal.h"
#include "core/writing/kept_metadata.h"
#include "core/writing/output_writer.h"

#include <vips/vips8>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace tolvane {

enum class Outcome { ok, skipped };

// libvips keeps one error text for the whole process. A conversion running alone clears it before
// and after its file, so its message is its own. Conversions running side by side must leave it
// alone: a failure then throws LibraryError, whose message may hold another file's words too, and
// the caller converts that file again alone to learn its own.
enum class ErrorText { own, shared };

class LibraryError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Where in a conversion a library's failure was raised, which is what its lead tells. Writing and
// placing the file fail in words of our own (the system's reason), never through this.
enum class LibraryStage { decode, resize, encode };

// A library's failure with the stage it was raised in, known from where it happened: the step
// that made the call, and for pixels computed lazily the decoder's watch (see compute).
class StagedError : public vips::VError {
  public:
    StagedError(std::string message, LibraryStage stage)
        : vips::VError(std::move(message)), stage_(stage) {}
    LibraryStage stage() const { return stage_; }

  private:
    LibraryStage stage_;
};

// The stage of a library's failure: its own when staged, else the encoder's, which is what runs
// outside any Rendering (pixels kept in memory encoded again, an output decoded back for display).
LibraryStage stage_of(const vips::VError& e);

// What guards each file of a run: the limits its header is checked against before anything decodes
// it, and the run's other sources, which its output must not replace.
struct FileGuards {
    uint64_t max_pixels = DEFAULT_MAX_PIXELS;
    // Shared with the other lanes of the run; null for no limit. A file whose estimate exceeds the
    // whole budget fails; one that fits waits for its share.
    MemoryBudget* memory = nullptr;
    const RunSources* sources = nullptr;  // null: no check
};

// The first half of a conversion: a source file decoded, turned upright, resampled and padded by
// its plan, which is what the output will show before any format applies. The pixels are
// computed in one sequential pass when the picture is written or read (see compute).
//
// It is neither copied nor moved (the stop's watches point into it), and image handles taken from
// it must be dropped before it goes.
class Rendering {
  public:
    // Opens the plan's source (see SourceFile) and plans its pixels; throws with the failure's
    // message (content of another format, a setting that is not a number, a colour that does not
    // parse, an image over the limits...). With a stop signal, raising it makes the pixel work
    // fail within a fraction of a second. With limits, the header is checked against them before
    // any decoder reads it, and the memory the file needs is held from the budget until the
    // Rendering ends.
    explicit Rendering(const FilePlan& plan, StopSignal* stop = nullptr,
                       const FileGuards* limits = nullptr);
    // The source of several outputs (the plans of one source, see FilePlan::extra_outputs),
    // decoded once: at the least reduction on load any of them allows, held in memory, under the
    // limits' budget. Each output's picture is then made by render_for. When the budget cannot
    // hold it beside the largest output's needs, this is the rendering of the first output alone
    // (serves_several is false), the others to be rendered from the file again.
    Rendering(const std::vector<const FilePlan*>& outputs, StopSignal* stop,
              const FileGuards* limits);
    // The same for the file `name` of `folder`, planned by a snapshot of the settings.
    Rendering(const JobSettings& settings, const std::string& folder, const std::string& name,
              StopSignal* stop = nullptr, const FileGuards* limits = nullptr);
    ~Rendering() = default;
    Rendering(const Rendering&) = delete;
    Rendering& operator=(const Rendering&) = delete;

    const Picture& picture() const { return picture_; }

    // Whether the decoded source is held for several outputs, each rendered by render_for.
    bool serves_several() const { return several_; }
    // The picture of `output`, one of the plans given to the constructor, resampled and padded
    // from the source held (or, for the one output that alone needs the source at its largest,
    // from the file read again); throws as the constructor does for a setting of that output that
    // does not read. Only when serves_several.
    void render_for(const FilePlan& output);

    // Width times height of the source, as its decoder delivers it before any shrink on load.
    uint64_t source_pixels() const { return source_pixels_; }
    // Its width and height as stored, before any turn upright or shrink on load.
    int source_width() const { return source_width_; }
    int source_height() const { return source_height_; }

    // Runs `work`, which computes pixels. A library failure comes
    // out staged: the decoder's when the source's pixels failed, else `stage`, the stage of the
    // work itself. Work that returns although some of those pixels failed fails the same way (see
    // check_decoded).
    template <typename Work>
    void compute(Work&& work, LibraryStage stage = LibraryStage::encode) {
        try {
            work();
        } catch (const StagedError&) {
            throw;
        } catch (const vips::VError& e) {
            throw StagedError(e.what(), failed_stage(stage));
        }
        check_decoded();
    }

    // Throws when some pixels of the source could not be decoded, even where libvips itself went
    // on (see DecodeWatch): the stop when one was raised, else the decoder's own message. Work
    // that encodes calls it before trusting what it made.
    void check_decoded() const;

    // Reads the source through, so that damage is reported even when nothing is written.
    void check_source();

    // The stop this rendering watches for, if any.
    const StopSignal* stop_signal() const { return stop_; }

    // The source's times, as they were before it was read.
    const FileTimes& source_times() const { return source_times_; }

    // The source's metadata that goes on with the output; null when the settings strip it.
    const KeptMetadata* kept_metadata() const { return metadata_.get(); }
    // The same, to keep beyond the rendering's life.
    std::shared_ptr<const KeptMetadata> shared_metadata() const { return metadata_; }

    // With the plan's "never larger", the source as it was opened, its format and its size
    // upright, for an output that becomes its bytes; null and 0 otherwise.
    const OpenedSource* opened_source() const { return opened_source_.get(); }
    const ImageFormat* source_format() const { return source_format_; }
    int upright_width() const { return upright_width_; }
    int upright_height() const { return upright_height_; }

    // The pixels prepared for the output, computed into memory once for the encodings that search
    // a quality, and held, under the stop's watch, until the rendering ends. Call inside compute.
    const vips::VImage& hold_in_memory(const vips::VImage& prepared);

  private:
    // The decoder's stage when its pixels failed, else `otherwise`.
    LibraryStage failed_stage(LibraryStage otherwise) const;
    // The picture's last steps, from the image as decoded (and shrunk on load) to the output's
    // size: resampled (see BoxShrink), turned upright, padded.
    void finish_picture(const ResizeSteps& steps, const FilePlan& plan,
                        BoxShrink box = BoxShrink::library);

    StopSignal* stop_;
    FileTimes source_times_;
    std::shared_ptr<const SourceFile> opened_source_;
    const ImageFormat* source_format_ = nullptr;
    int upright_width_ = 0;
    int upright_height_ = 0;
    std::shared_ptr<const KeptMetadata> metadata_;
    // In this order, so that the watches end first and the memory is given back last.
    MemoryBudget::Reservation memory_;
    DecodeWatch decode_watch_;
    vips::VImage source_;
    Picture picture_;
    vips::VImage held_;
    bool decoded_ = false;  // the source has already been read whole
    uint64_t source_pixels_ = 0;
    int source_width_ = 0;
    int source_height_ = 0;
    // For several outputs: the source held, its traits, its size and orientation as stored.
    bool several_ = false;
    Picture held_source_;
    Size stored_;
    int orientation_ = 1;
    // The output read from the file again rather than from the source held (null for none), the
    // file and what it was identified as, and that output's decoder while it is made.
    const FilePlan* streamed_ = nullptr;
    std::shared_ptr<const SourceFile> file_;
    SourceInfo info_;
    vips::VImage streamed_source_;
    std::optional<StopSignal::Watch> source_watch_;
    std::optional<StopSignal::Watch> streamed_watch_;
    std::optional<StopSignal::Watch> picture_watch_;
    std::optional<StopSignal::Watch> held_watch_;
};

// The second half: skips when something is at the plan's output path (in its destination, which
// exists) and overwriting is off, else encodes the picture for the format and puts the file in
// place whole. A source in subfolders ("2024/a.jpg") is written into the same folders of the
// destination, made as needed. With the plan's "never larger", `larger` is set when the output
// placed has more bytes than its source.
Outcome write_rendering(Rendering& rendering, const FilePlan& plan,
                        const RunSources* sources = nullptr, bool* larger = nullptr);
// The same for the source `name`, its output in `dst`, planned by a snapshot of the settings.
Outcome write_rendering(Rendering& rendering, const JobSettings& settings, const std::string& dst,
                        const std::string& name, const RunSources* sources = nullptr);

// What the plan's output is held to when the settings gave a largest file size and its format
// takes a quality, the pixels for the search held by `hold`; no limit otherwise.
SizeLimit size_limit_for(const FilePlan& plan,
                         std::function<vips::VImage(const vips::VImage& prepared)> hold);
// The same, the pixels held under the rendering's stop.
SizeLimit size_limit_for(Rendering& rendering, const FilePlan& plan);

// The output's extension for the source `name` (".jpg"), which chooses its format.
std::string output_extension_for(const JobSettings& settings, const std::string& name);

// What a failure thrown by a conversion of one file running alone says: a library's message after
// the lead that tells what was being done, any other failure as it stands.
Failure conversion_failure(const std::exception& e);

// What a conversion tells as it goes, for a time left: called on the converting thread, and on
// libvips' threads for `advanced`, they must be quick and must not call back into the conversion.
struct FileProgress {
    // The source is open for converting: its width times height (see Rendering::source_pixels).
    std::function<void(uint64_t pixels)> opened;
    // The share of the output written so far, from 0 to 1, in steps of a hundredth at most.
    std::function<void(double share)> advanced;
};

// The pixels of one conversion, for the run's report: the source's as stored, once it is open for
// converting, and the output's, once written; 0 until then.
struct ConvertedSize {
    int source_width = 0;
    int source_height = 0;
    int width = 0;
    int height = 0;
};

// How one output of a source ended: its outcome, or the failure that ended it alone.
struct OutputOutcome {
    std::optional<Outcome> outcome;
    Failure failure;  // when there is no outcome
    // With ErrorText::shared, a library's failure, whose message may hold another file's words:
    // that output is to be converted again alone to learn its own (see ErrorText).
    bool shared_text = false;
    // The output's pixels, once written; 0 until then.
    int width = 0;
    int height = 0;
};

// Converts the plan's source into its own output and each of its extra outputs: the source read
// and decoded once (once per output when the budget cannot hold it, see Rendering), each output
// resampled from it, named, skipped, written, placed and checked as the plan's own output is.
// Returns one result per output, the plan's own first, then its extra outputs in order; an output
// that fails fails alone. A failure before any output is made (the source cannot be opened or
// decoded, the extra outputs do not read, a stop) throws as _process_one does. `only` lists the
// outputs to convert (0 for the plan's own, i for its extra output i - 1); the others are left
// without an outcome. `pixels` and `progress` as for _process_one, progress going over all the
// outputs converted.
std::vector<OutputOutcome> _process_outputs(const FilePlan& plan, ErrorText error_text,
                                            StopSignal* stop, const FileGuards* limits,
                                            uint64_t* pixels, const FileProgress* progress,
                                            const std::vector<size_t>& only,
                                            ConvertedSize* source = nullptr);

// Converts the plan's source into its output. Returns ok or skipped; every failure throws with
// its message. A raised stop signal aborts it with a failure, and the file it was writing is not
// left behind. With `pixels`, the source's width times height is stored there once the file is
// open for converting (see Rendering::source_pixels), even if writing it then fails; a skipped
// file, or one that fails before, leaves it alone. With `progress`, tells how it goes; with
// `sizes`, stores the pixels it met. With `larger`, set when the output placed has more bytes
// than its source (see write_rendering).
Outcome _process_one(const FilePlan& plan, ErrorText error_text = ErrorText::own,
                     StopSignal* stop = nullptr, const FileGuards* limits = nullptr,
                     uint64_t* pixels = nullptr, const FileProgress* progress = nullptr,
                     ConvertedSize* sizes = nullptr, bool* larger = nullptr);
// The same for the file `name` (relative, it may lead through subfolders) of the folder `src` into
// the folder `dst`, planned by one snapshot of the settings, taken as it starts.
Outcome _process_one(const JobSettings& settings, const std::string& src, const std::string& dst,
                     const std::string& name, ErrorText error_text = ErrorText::own,
                     StopSignal* stop = nullptr, const FileGuards* limits = nullptr,
                     uint64_t* pixels = nullptr);

// The image scaled to fit inside target_w x target_h (enlarging if needed, unless the settings say
// never to enlarge) and centred on a canvas of that exact size in the background colour; the
// result is opaque 8-bit sRGB.
vips::VImage _resize_with_padding(const Picture& picture, int target_w, int target_h,
                                  const JobSettings& settings);

}  // namespace tolvane
