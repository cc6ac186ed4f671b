#include "image_conversion.h"

#include "core/reading/identification.h"
#include "core/reading/source_opening.h"
#include "core/rendering/canvas.h"
#include "core/rendering/resampling.h"
#include "core/rendering/resize_plan.h"
#include "core/run/vips_runtime.h"
#include "core/writing/output_name.h"
#include "core/writing/output_writer.h"

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <optional>
#include <stdexcept>

namespace tolvane {
namespace {

namespace fs = std::filesystem;
using vips::VImage;

// libvips compiles its vectorised resampler with orc when a pipeline is built and frees that code
// when the pipeline is released; orc 0.4.33 frees compiled code without taking its own lock, so
// two lanes doing either at the same moment corrupted the heap (a crash every few thousand
// small files). Building and releasing therefore take turns: each Rendering holds this for its
// life and gives it up only for pixel work, nearly all of a file's time, which still runs side by
// side.
std::mutex g_pipeline_setup;

Size swapped(Size s) {
    return {s.height, s.width};
}

int orientation_of(const VImage& img) {
    if (img.get_typeof("orientation") == 0)
        return 1;
    const int orientation = img.get_int("orientation");
    return orientation >= 1 && orientation <= 8 ? orientation : 1;
}

// What the conversion of a file with that header will do, as its memory goes: the same plan as the
// conversion's own, from the header's size and orientation.
ConversionShape shape_of(const SourceHeader& header, const JobSettings& settings,
                         const ImageFormat& format, const std::string& name) {
    const bool turned = header.orientation >= 5;
    const Size stored{int(header.width), int(header.height)};
    const Size upright = turned ? swapped(stored) : stored;
    const ResizePlan plan = plan_for(settings, upright);
    ConversionShape shape;
    shape.decoded = stored;
    if (plan.resample_to && format.shrinks_on_load) {
        const int shrink = jpeg_shrink_for(upright, *plan.resample_to);
        shape.decoded = {(stored.width + shrink - 1) / shrink,
                         (stored.height + shrink - 1) / shrink};
    }
    shape.resampled = plan.resample_to.value_or(upright);
    shape.written = plan.canvas.value_or(shape.resampled);
    shape.turned = header.orientation != 1;
    shape.extension = output_name(name, settings.suffix(), settings.out_format()).extension;
    shape.quality = settings.quality();
    shape.keeps_metadata = settings.metadata() != "strip";
    return shape;
}

// The pixel formats go up to CMYK with alpha; beyond, the colour conversions have no meaning
// (and failed with a message about vector sizes).
constexpr int MAX_CHANNELS = 5;

void check_channels(int channels) {
    if (channels > MAX_CHANNELS)
        throw std::runtime_error("unsupported number of channels (" + std::to_string(channels) +
                                 ")");
}

// Checks the header against the limits before any decoder reads the file, and waits for the memory
// its conversion needs. A file that cannot fit in the whole budget fails at once.
MemoryBudget::Reservation hold_memory(const JobSettings& settings, const std::string& name,
                                      const SourceHeader& header, const SourceInfo& info,
                                      const FileGuards& limits, StopSignal* stop) {
    check_pixel_count(header.width, header.height, limits.max_pixels);
    // A header this reader could not follow: the decoder reports the damage.
    if (!limits.memory || header.width == 0 || header.height == 0)
        return {};
    const uint64_t needed = estimate_memory(header, shape_of(header, settings, *info.format, name));
    if (needed > limits.memory->limit())
        throw std::runtime_error(over_budget_message(needed, limits.memory->limit()));
    MemoryBudget::Reservation held =
        limits.memory->reserve(needed, [stop] { return stop && stop->raised(); });
    if (held.bytes() == 0)
        throw std::runtime_error("stopped");
    return held;
}

struct VipsErrorsCleared {
    VipsErrorsCleared() { clear_vips_errors(); }
    ~VipsErrorsCleared() { clear_vips_errors(); }
};

}  // namespace

VImage _resize_with_padding(const Picture& picture, int target_w, int target_h,
                            const JobSettings& settings) {
    const Size inner = padded_size({picture.image.width(), picture.image.height()}, target_w,
                                   target_h, settings.no_enlarge());
    const VImage resized = resample(picture, inner);
    return onto_canvas(resized, {target_w, target_h}, _hex_to_rgb(settings.bg_color()));
}

Rendering::Rendering(const JobSettings& settings, const std::string& path, StopSignal* stop,
                     const FileGuards* limits)
    : stop_(stop) {
    const SourceFile file(path);
    source_times_ = file.times();
    const std::string metadata = settings.metadata();
    const bool keeps_metadata = metadata == "keep" || metadata == "keep-no-location";
    if (!keeps_metadata && metadata != "strip")
        throw std::runtime_error("unknown metadata choice \"" + metadata + "\"");
    const SourceInfo info = identify_source(file);
    const SourceHeader header = read_source_header(file, *info.format);
    check_channels(header.channels);
    if (limits)
        memory_ = hold_memory(settings, fs::path(path).filename().string(), header, info, *limits,
                              stop);
    // Only a file identified, its header checked, reaches the metadata library, and only through
    // the reader of its format.
    if (keeps_metadata) {
        metadata_ = std::make_unique<KeptMetadata>(file, info.format->name,
                                                   metadata == "keep-no-location");
        if (stop && stop->raised())
            throw std::runtime_error("stopped");
    }
    setup_ = std::unique_lock(g_pipeline_setup);
    VImage source = open_source(file, info);
    check_channels(source.bands());
    if (limits)
        check_pixel_count(uint64_t(source.width()), uint64_t(source.height()), limits->max_pixels);
    const int orientation = orientation_of(source);
    const bool turned = orientation >= 5;
    const Size stored{source.width(), source.height()};
    const Size upright = turned ? swapped(stored) : stored;

    const ResizePlan plan = plan_for(settings, upright);
    picture_ = {source, info.palette, info.bilevel};
    if (plan.resample_to && info.format->shrinks_on_load) {
        const int shrink = jpeg_shrink_for(upright, *plan.resample_to);
        if (shrink > 1)
            source = picture_.image = open_source(file, info, shrink);
    }
    source_ = source;
    if (stop)
        source_watch_.emplace(*stop, source_);
    if (plan.resample_to)
        picture_.image =
            resample(picture_, turned ? swapped(*plan.resample_to) : *plan.resample_to);
    if (orientation != 1) {
        // Turning needs the pixels in another order than the decoder gives them: turn the
        // resampled image, which is usually far smaller than the source, from memory.
        VImage resampled;
        compute([&] { resampled = picture_.image.copy_memory(); });
        picture_.image = resampled.autorot();
        decoded_ = true;
    }
    if (plan.canvas) {
        picture_.image =
            onto_canvas(picture_.image, *plan.canvas, _hex_to_rgb(settings.bg_color()));
        picture_.palette = picture_.bilevel = false;
    }
    if (stop)
        picture_watch_.emplace(*stop, picture_.image);
}

void Rendering::check_source() {
    if (!decoded_)
        compute([&] { source_.avg(); });
    decoded_ = true;
}

namespace {

// A subfolder of the destination mirrors the source's, made when its first output is written, so
// that folders without images leave no trace. Lanes may make the same one at once.
void create_output_folder(const fs::path& folder, const fs::path& relative) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec && !fs::is_directory(folder))
        throw std::runtime_error("cannot create the folder " + relative.generic_string() + ": " +
                                 ec.message());
}

}  // namespace

Outcome write_rendering(Rendering& rendering, const JobSettings& settings, const std::string& dst,
                        const std::string& name, const RunSources* sources) {
    const fs::path source = name;
    const OutputName output =
        output_name(source.filename().string(), settings.suffix(), settings.out_format());
    const fs::path out_folder = fs::path(dst) / source.parent_path();
    const fs::path out_path = out_folder / output.file;
    std::error_code ec;
    if (fs::exists(out_path, ec) && !settings.overwrite()) {
        // A source that cannot be decoded is a failure even when its output exists.
        rendering.check_source();
        return Outcome::skipped;
    }
    if (sources)
        sources->check_output(out_path, name);
    if (source.has_parent_path())
        create_output_folder(out_folder, source.parent_path());
    const int quality = settings.quality();
    const bool replace = settings.overwrite();
    const FileTimes* times = settings.keep_dates() ? &rendering.source_times() : nullptr;
    Placement placed = Placement::placed;
    rendering.compute([&] {
        placed = write_output(
            rendering.picture(), output.extension, quality,
            [&] { return _hex_to_rgb(settings.bg_color()); }, out_path, replace,
            [&rendering] { return rendering.stop_signal() && rendering.stop_signal()->raised(); },
            times, rendering.kept_metadata());
    });
    // Without overwriting, a file that took the name during the encode is left alone.
    return placed == Placement::placed ? Outcome::ok : Outcome::skipped;
}

Outcome _process_one(const JobSettings& settings, const std::string& src, const std::string& dst,
                     const std::string& name, ErrorText error_text, StopSignal* stop,
                     const FileGuards* limits) {
    ensure_vips_started();
    const JobSettings snapshot = settings.snapshot();
    const auto convert = [&] {
        Rendering rendering(snapshot, (fs::path(src) / name).string(), stop, limits);
        return write_rendering(rendering, snapshot, dst, name, limits ? limits->sources : nullptr);
    };
    if (error_text == ErrorText::shared) {
        try {
            return convert();
        } catch (const vips::VError& e) {
            throw LibraryError(e.what());
        }
    }
    const VipsErrorsCleared cleared;
    try {
        return convert();
    } catch (const vips::VError& e) {
        throw std::runtime_error(one_line_message(e.what(), "damaged or unreadable image data"));
    }
}

}  // namespace tolvane
