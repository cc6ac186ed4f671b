#include "image_conversion.h"

#include "core/formats/byte_reading.h"
#include "core/formats/resolution.h"
#include "core/reading/identification.h"
#include "core/reading/source_opening.h"
#include "core/rendering/canvas.h"
#include "core/rendering/crop.h"
#include "core/rendering/resampling.h"
#include "core/rendering/resize_plan.h"
#include "core/run/vips_runtime.h"
#include "core/text_rules.h"
#include "core/writing/output_folder.h"
#include "core/writing/output_name.h"
#include "core/writing/output_writer.h"
#include "platform/utf8_paths.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <filesystem>
#include <mutex>
#include <optional>
#include <stdexcept>

namespace tolvane {
namespace {

namespace fs = std::filesystem;
using vips::VImage;

int orientation_of(const VImage& img) {
    if (img.get_typeof("orientation") == 0)
        return 1;
    const int orientation = img.get_int("orientation");
    return orientation >= 1 && orientation <= 8 ? orientation : 1;
}

// What the conversion of a file with that header will do, as its memory goes: the steps of the
// conversion's own (resize_steps), from the header's size and orientation.
ConversionShape shape_of(const SourceHeader& header, const FilePlan& plan,
                         const ImageFormat& format) {
    const Size stored{int(header.width), int(header.height)};
    const ResizeSteps steps =
        resize_steps(plan.resize, stored, header.orientation, format.shrinks_on_load);
    ConversionShape shape;
    shape.decoded = {(stored.width + steps.shrink - 1) / steps.shrink,
                     (stored.height + steps.shrink - 1) / steps.shrink};
    shape.resampled = steps.plan.resample_to.value_or(steps.upright);
    shape.written = steps.plan.written().value_or(shape.resampled);
    shape.turned = header.orientation != 1;
    shape.cut_from_pixels = steps.plan.crop && anchor_reads_pixels(steps.plan.anchor);
    shape.output = plan.known_format();
    shape.quality = plan.quality;
    shape.keeps_metadata = plan.metadata.get() != MetadataChoice::strip;
    if (shape.output && shape.output->takes_quality)
        shape.max_file_size = plan.largest_size();
    return shape;
}

// The pixel formats go up to CMYK with alpha; beyond, the colour conversions have no meaning
// (and failed with a message about vector sizes).
constexpr int MAX_CHANNELS = 5;

void check_channels(int channels) {
    if (channels > MAX_CHANNELS)
        throw FailureError(FailureKind::unsupported_channels,
                           {{"channels", std::to_string(channels)}});
}

// The memory held for a file, and whether it also covers the decoded image held whole.
struct HeldMemory {
    MemoryBudget::Reservation reservation;
    bool whole_image = false;
};

// The decoded image, when it carries an alpha band that Lanczos would resample premultiplied in
// floating point: held whole, one pass tells whether that alpha is opaque everywhere (as it is in
// many screenshots and exported images), which spares the slow path. 0 when it does not apply.
uint64_t alpha_check_bytes(const SourceHeader& header, const SourceInfo& info,
                           const ConversionShape& shape) {
    const bool alpha = header.channels == 2 || header.channels == 4;
    if (!alpha || info.palette || info.bilevel || shape.resampled == shape.decoded)
        return 0;
    return bytes::times(bytes::times(header.width, header.height),
                        uint64_t(header.channels) * uint64_t(header.bytes_per_sample));
}

// Checks the header against the limits before any decoder reads the file, and waits for the memory
// its conversion needs. A file that cannot fit in the whole budget fails at once. The decoded
// image is held whole for the alpha check only where that too fits in the budget.
HeldMemory hold_memory(const FilePlan& plan, const SourceHeader& header, const SourceInfo& info,
                       const FileGuards& limits, StopSignal* stop) {
    check_pixel_count(header.width, header.height, limits.max_pixels);
    // A header this reader could not follow: the decoder reports the damage.
    if (!limits.memory || header.width == 0 || header.height == 0)
        return {};
    const ConversionShape shape = shape_of(header, plan, *info.format);
    const uint64_t needed = estimate_memory(header, shape);
    const uint64_t limit = limits.memory->limit();
    if (needed > limit)
        throw FailureError(over_budget(needed, limit));
    const uint64_t whole = alpha_check_bytes(header, info, shape);
    const bool whole_fits = whole > 0 && whole <= limit - needed;
    HeldMemory held;
    held.reservation = limits.memory->reserve(needed + (whole_fits ? whole : 0),
                                              [stop] { return stop && stop->raised(); });
    if (held.reservation.bytes() == 0)
        throw FailureError(FailureKind::stopped);
    held.whole_image = whole_fits;
    return held;
}

// How the outputs of one source are made from it: the source decoded once at `held_shrink` and
// held for all of them, except `streamed`, when set, which reads the file again alone at its own
// reduction.
struct SourceUse {
    int held_shrink = 1;
    std::optional<size_t> streamed;
};

// The least reduction on load any of the outputs allows (1 when the decoder cannot reduce) is the
// largest size the source is needed at. When a single output needs it and the others allow more
// (a large output beside thumbnails of a JPEG), that output reads the file alone and the others
// share a source held at their own least reduction: a JPEG decoded at half its size costs about
// two thirds of a whole decode, while resampling the others from the whole image held in memory
// cost more than their own decodes did. An output whose numbers do not read asks nothing; it
// fails alone when its picture is made.
SourceUse source_use(const std::vector<const FilePlan*>& outputs, Size stored, int orientation,
                     bool shrinks_on_load) {
    std::vector<std::optional<int>> shrinks;
    for (const FilePlan* output : outputs) {
        try {
            shrinks.push_back(
                resize_steps(output->resize, stored, orientation, shrinks_on_load).shrink);
        } catch (const std::exception&) {
            shrinks.emplace_back();
        }
    }
    const auto least_but = [&](std::optional<size_t> left_out) {
        std::optional<int> least;
        for (size_t i = 0; i < shrinks.size(); ++i) {
            if (shrinks[i] && i != left_out)
                least = std::min(least.value_or(*shrinks[i]), *shrinks[i]);
        }
        return least;
    };
    SourceUse use;
    use.held_shrink = least_but(std::nullopt).value_or(8);
    if (!shrinks_on_load)
        return use;
    std::optional<size_t> alone;
    for (size_t i = 0; i < shrinks.size(); ++i) {
        if (shrinks[i] != use.held_shrink)
            continue;
        if (alone)
            return use;  // two need the largest size: held at it, decoded once
        alone = i;
    }
    if (const std::optional<int> others = least_but(alone); alone && others) {
        use.streamed = alone;
        use.held_shrink = *others;
    }
    return use;
}

// The memory of a source held for several outputs: the decoded image at the reduction it is held
// at, and beside it the most any one output needs (each is converted after the other, from
// memory, or for one of them from the file).
// Zero when the header does not tell its size.
uint64_t several_outputs_memory(const std::vector<const FilePlan*>& outputs,
                                const SourceHeader& header, const ImageFormat& format) {
    if (header.width == 0 || header.height == 0)
        return 0;
    const Size stored{int(std::min<uint64_t>(header.width, INT_MAX)),
                      int(std::min<uint64_t>(header.height, INT_MAX))};
    const int shrink =
        source_use(outputs, stored, header.orientation, format.shrinks_on_load).held_shrink;
    const uint64_t decoded_pixels =
        bytes::times((header.width + shrink - 1) / shrink, (header.height + shrink - 1) / shrink);
    uint64_t most = 0;
    for (const FilePlan* output : outputs) {
        try {
            most = std::max(most, estimate_memory(header, shape_of(header, *output, format)));
        } catch (const std::exception&) {
        }
    }
    return bytes::plus(most, bytes::times(decoded_pixels, uint64_t(header.channels) *
                                                              uint64_t(header.bytes_per_sample)));
}

// For several outputs: the memory of the source held for all of them when the budget can give it,
// the decoded source then holding for the alpha check too; else that of the first output alone
// (see hold_memory), the others converted from the file again.
HeldMemory hold_memory(const std::vector<const FilePlan*>& outputs, const SourceHeader& header,
                       const SourceInfo& info, const FileGuards& limits, StopSignal* stop,
                       bool& several) {
    several = false;
    if (outputs.size() > 1) {
        check_pixel_count(header.width, header.height, limits.max_pixels);
        if (!limits.memory) {
            several = true;
            return {};
        }
        const uint64_t needed = several_outputs_memory(outputs, header, *info.format);
        if (needed > 0 && needed <= limits.memory->limit()) {
            HeldMemory held;
            held.reservation =
                limits.memory->reserve(needed, [stop] { return stop && stop->raised(); });
            if (held.reservation.bytes() == 0)
                throw FailureError(FailureKind::stopped);
            several = true;
            return held;
        }
    }
    return hold_memory(*outputs.front(), header, info, limits, stop);
}

// Whether every pixel's alpha is at the top of its range, by one pass over an image in memory.
bool alpha_is_opaque(const VImage& image) {
    const double top = image.format() == VIPS_FORMAT_USHORT ? 65535.0 : 255.0;
    return image.extract_band(image.bands() - 1).min() >= top;
}

// A source whose output exists while overwriting is off is skipped once it is known to be an image
// of an accepted format and the settings it would be converted by can be read: its header is read
// by our own bounded reader, its pixels are never decoded. A second run over a folder used to
// decode every source whole only to find its output there. Damage in the pixels themselves
// therefore goes unnoticed for such a file.
void check_before_skipping(const FilePlan& plan) {
    const SourceFile file(plan.folder, plan.name);
    plan.metadata.get();  // a choice that does not read fails here too
    if (plan.has_dpi)
        plan.dpi.get();
    const SourceInfo info = identify_source(file);
    const SourceHeader header = read_source_header(file, *info.format);
    check_channels(header.channels);
    const Size stored{int(std::min<uint64_t>(header.width, INT_MAX)),
                      int(std::min<uint64_t>(header.height, INT_MAX))};
    if (resize_steps(plan.resize, stored, header.orientation, false).plan.canvas)
        plan.background.get();
}

// libvips' own message after the lead of the stage it was raised in. The stage comes from where
// the failure happened (see StagedError), never from the message: its words name the decoder, the
// encoder, the file or nothing, and the decoder and the encoder of a format share a name
// ("VipsJpeg").
FailureError library_failure_of(const vips::VError& e) {
    const std::string message = one_line_message(e.what(), "");
    const LibraryStage stage = stage_of(e);
    if (message.empty()) {
        // Some decoders fail without a word (a truncated interlaced PNG, a bare PNG signature).
        return FailureError(stage == LibraryStage::decode ? FailureKind::damaged_image
                                                          : FailureKind::unknown);
    }
    switch (stage) {
        case LibraryStage::decode:
            return library_failure(FailureKind::cannot_decode, message);
        case LibraryStage::resize:
            return library_failure(FailureKind::cannot_resize, message);
        case LibraryStage::encode:
            break;
    }
    return library_failure(FailureKind::cannot_encode, message);
}

// Runs a step that reads a header or builds part of the pipeline, its library failures staged as
// the step's own.
template <typename Step>
auto staged(LibraryStage stage, Step&& step) {
    try {
        return step();
    } catch (const StagedError&) {
        throw;
    } catch (const vips::VError& e) {
        throw StagedError(e.what(), stage);
    }
}

// Tells the share of an image written, from the progress libvips reports on every image
// computed from it, for as long as it lives. The share only grows: an image computed twice (held
// in memory for a size search, then encoded) does not send the time left back.
class WrittenShare {
  public:
    WrittenShare(const VImage& image, const std::function<void(double share)>& told)
        : image_(image.get_image()), told_(told) {
        vips_image_set_progress(image_, TRUE);
        eval_ = g_signal_connect(image_, "eval", G_CALLBACK(on_eval), this);
        end_ = g_signal_connect(image_, "posteval", G_CALLBACK(on_end), this);
    }
    ~WrittenShare() {
        g_signal_handler_disconnect(image_, eval_);
        g_signal_handler_disconnect(image_, end_);
    }
    WrittenShare(const WrittenShare&) = delete;
    WrittenShare& operator=(const WrittenShare&) = delete;

  private:
    // On libvips' threads.
    static void on_eval(VipsImage*, VipsProgress* progress, void* data) {
        static_cast<WrittenShare*>(data)->reached(std::clamp(progress->percent, 0, 100));
    }
    // With many threads the last progress reported may fall short of the whole.
    static void on_end(VipsImage*, VipsProgress*, void* data) {
        static_cast<WrittenShare*>(data)->reached(100);
    }
    void reached(int percent) {
        int before = percent_.load();
        while (percent > before) {
            if (percent_.compare_exchange_weak(before, percent)) {
                told_(percent / 100.0);
                return;
            }
        }
    }

    VipsImage* image_;
    const std::function<void(double share)>& told_;
    gulong eval_ = 0;
    gulong end_ = 0;
    std::atomic<int> percent_{0};
};

}  // namespace

LibraryStage stage_of(const vips::VError& e) {
    const auto* staged_error = dynamic_cast<const StagedError*>(&e);
    return staged_error ? staged_error->stage() : LibraryStage::encode;
}

VImage _resize_with_padding(const Picture& picture, int target_w, int target_h,
                            const JobSettings& settings) {
    const Size inner = padded_size({picture.image.width(), picture.image.height()}, target_w,
                                   target_h, settings.no_enlarge());
    const VImage resized = resample(picture, inner);
    return onto_canvas(resized, {target_w, target_h}, _hex_to_rgb(settings.bg_color()));
}

Rendering::Rendering(const JobSettings& settings, const std::string& folder,
                     const std::string& name, StopSignal* stop, const FileGuards* limits)
    : Rendering(plan_file(settings.parsed(), folder, {}, name), stop, limits) {}

Rendering::Rendering(const FilePlan& plan, StopSignal* stop, const FileGuards* limits)
    : Rendering(std::vector<const FilePlan*>{&plan}, stop, limits) {}

Rendering::Rendering(const std::vector<const FilePlan*>& outputs, StopSignal* stop,
                     const FileGuards* limits)
    : stop_(stop) {
    const FilePlan& plan = *outputs.front();
    const auto opened = std::make_shared<const SourceFile>(plan.folder, plan.name);
    const SourceFile& file = *opened;
    source_times_ = file.times();
    const MetadataChoice metadata = plan.metadata.get();
    const int dpi = plan.has_dpi ? plan.dpi.get() : 0;  // 0: what the pixels carry
    const SourceInfo info = identify_source(file);
    const SourceHeader header = read_source_header(file, *info.format);
    check_channels(header.channels);
    if (info.format->reaches_end && !info.format->reaches_end(file))
        throw FailureError(FailureKind::cut_short, {{"format", std::string(info.format->title)}});
    // Without a budget to answer to (a caller converting one file of known size), the decoded
    // image may always be held for the alpha check.
    bool whole_image_allowed = limits == nullptr;
    bool several = outputs.size() > 1 && limits == nullptr;
    if (limits) {
        HeldMemory held = hold_memory(outputs, header, info, *limits, stop, several);
        memory_ = std::move(held.reservation);
        whole_image_allowed = held.whole_image;
    }
    // Only a file identified, its header checked, reaches the metadata library, and only through
    // the reader of its format.
    if (metadata != MetadataChoice::strip) {
        metadata_ = std::make_shared<const KeptMetadata>(
            file, *info.format, metadata == MetadataChoice::keep_no_location, dpi);
        if (stop && stop->raised())
            throw FailureError(FailureKind::stopped);
    }
    VImage source =
        staged(LibraryStage::decode, [&] { return open_source(file, info, decode_watch_); });
    check_channels(source.bands());
    if (limits)
        check_pixel_count(uint64_t(source.width()), uint64_t(source.height()), limits->max_pixels);
    const int orientation = orientation_of(source);
    const Size stored{source.width(), source.height()};
    source_pixels_ = uint64_t(stored.width) * uint64_t(stored.height);
    source_width_ = stored.width;
    source_height_ = stored.height;
    if (plan.never_larger) {
        // Kept open, so that the bytes copied are those decoded.
        opened_source_ = opened;
        source_format_ = info.format;
        const bool turned = orientation >= 5;
        upright_width_ = turned ? stored.height : stored.width;
        upright_height_ = turned ? stored.width : stored.height;
    }

    if (several) {
        // Decoded once, at the largest size the outputs it serves need, and held: each of them is
        // resampled from memory. The one output read from the file again, if any, makes its own
        // alpha premultiplied: whether the held source is opaque says nothing sure of the whole.
        const SourceUse use =
            source_use(outputs, stored, orientation, info.format->shrinks_on_load);
        const int shrink = use.held_shrink;
        if (use.streamed) {
            streamed_ = outputs[*use.streamed];
            file_ = opened;
            info_ = info;
        }
        if (shrink > 1) {
            source = staged(LibraryStage::decode,
                            [&] { return open_source(file, info, decode_watch_, shrink); });
        }
        if (stop)
            source_watch_.emplace(*stop, source);
        VImage decoded;
        held_source_ = {source, info.palette, info.bilevel};
        compute(
            [&] {
                decoded = source.copy_memory();
                if (decoded.has_alpha() && !info.palette && !info.bilevel)
                    held_source_.opaque_alpha = alpha_is_opaque(decoded);
            },
            LibraryStage::decode);
        source_watch_.reset();
        held_source_.image = decoded;
        source_ = decoded;
        if (stop)
            source_watch_.emplace(*stop, source_);
        decoded_ = true;
        stored_ = stored;
        orientation_ = orientation;
        several_ = true;
        return;
    }
    const ResizeSteps steps =
        resize_steps(plan.resize, stored, orientation, info.format->shrinks_on_load);
    if (steps.shrink > 1) {
        source = staged(LibraryStage::decode,
                        [&] { return open_source(file, info, decode_watch_, steps.shrink); });
    }
    picture_ = {source, info.palette, info.bilevel};
    source_ = source;
    if (stop)
        source_watch_.emplace(*stop, source_);
    const std::optional<Size>& resample_to = steps.stored_resample_to;
    if (resample_to && whole_image_allowed && source.has_alpha() && !info.palette &&
        !info.bilevel && Size{source.width(), source.height()} != *resample_to) {
        VImage decoded;
        compute(
            [&] {
                decoded = source.copy_memory();
                picture_.opaque_alpha = alpha_is_opaque(decoded);
            },
            LibraryStage::decode);
        picture_.image = decoded;
        decoded_ = true;
    }
    orientation_ = orientation;
    finish_picture(steps, plan);
}

void Rendering::render_for(const FilePlan& output) {
    picture_watch_.reset();
    held_watch_.reset();
    streamed_watch_.reset();
    held_ = VImage();
    streamed_source_ = VImage();
    if (&output == streamed_) {
        // Read from the file again at its own reduction, as if it were the only output.
        const ResizeSteps steps = resize_steps(output.resize, stored_, orientation_, true);
        streamed_source_ = staged(LibraryStage::decode, [&] {
            return open_source(*file_, info_, decode_watch_, steps.shrink);
        });
        if (stop_)
            streamed_watch_.emplace(*stop_, streamed_source_);
        picture_ = {streamed_source_, info_.palette, info_.bilevel};
        finish_picture(steps, output);
        return;
    }
    picture_ = held_source_;
    // The source is held at its reduction already: the output resamples it from there.
    finish_picture(resize_steps(output.resize, stored_, orientation_, false), output,
                   BoxShrink::past_8);
}

void Rendering::finish_picture(const ResizeSteps& steps, const FilePlan& plan, BoxShrink box) {
    const std::optional<Size>& resample_to = steps.stored_resample_to;
    if (resample_to) {
        picture_.image =
            staged(LibraryStage::resize, [&] { return resample(picture_, *resample_to, box); });
    }
    if (orientation_ != 1) {
        // Turning needs the pixels in another order than the decoder gives them: turn the
        // resampled image, which is usually far smaller than the source, from memory.
        VImage resampled;
        compute([&] { resampled = picture_.image.copy_memory(); }, LibraryStage::resize);
        picture_.image = staged(LibraryStage::resize, [&] { return resampled.autorot(); });
        decoded_ = true;
    }
    if (steps.plan.crop) {
        const FillAnchor anchor = steps.plan.anchor;
        const bool measured = anchor_reads_pixels(anchor);
        if (measured && orientation_ == 1) {
            // smartcrop reads the image again and again; a turned image is in memory already.
            VImage resampled;
            compute([&] { resampled = picture_.image.copy_memory(); }, LibraryStage::resize);
            picture_.image = resampled;
            decoded_ = true;
        }
        // smartcrop measures the pixels while it is built, building pipelines of its own (a
        // reduction among them) as it goes: it keeps the turn, over pixels already in memory, and
        // they stay under the stop's watch meanwhile, since a large image takes it seconds.
        const VImage uncut = picture_.image;
        std::optional<StopSignal::Watch> uncut_watch;
        if (stop_ && measured)
            uncut_watch.emplace(*stop_, uncut);
        picture_.image = staged(LibraryStage::resize,
                                [&] { return cut_at_anchor(uncut, *steps.plan.crop, anchor); });
    }
    if (steps.plan.canvas) {
        const Rgb background = plan.background.get();
        picture_.image = staged(LibraryStage::resize, [&] {
            return onto_canvas(picture_.image, *steps.plan.canvas, background);
        });
        picture_.palette = picture_.bilevel = false;
    }
    if (const int dpi = plan.has_dpi ? plan.dpi.get() : 0; dpi > 0) {
        picture_.image =
            staged(LibraryStage::resize, [&] { return with_chosen_dpi(picture_.image, dpi); });
    }
    if (stop_)
        picture_watch_.emplace(*stop_, picture_.image);
}

const VImage& Rendering::hold_in_memory(const VImage& prepared) {
    held_watch_.reset();
    held_ = prepared.copy_memory();
    if (stop_)
        held_watch_.emplace(*stop_, held_);
    return held_;
}

void Rendering::check_decoded() const {
    if (!decode_watch_.failed())
        return;
    if (stop_ && stop_->raised())
        throw FailureError(FailureKind::stopped);
    throw StagedError(vips::VError().what(), failed_stage(LibraryStage::encode));
}

void Rendering::check_source() {
    if (!decoded_)
        compute([&] { source_.avg(); }, LibraryStage::decode);
    decoded_ = true;
}

LibraryStage Rendering::failed_stage(LibraryStage otherwise) const {
    // The decoder's pixels are read while later stages compute theirs: its watch tells whether
    // they were the ones that failed. (Resampling fails as its pipeline is built, staged there;
    // a watch of its pixels too met every stop's kill on libvips' threads, for nothing.)
    return decode_watch_.failed() ? LibraryStage::decode : otherwise;
}

Outcome write_rendering(Rendering& rendering, const JobSettings& settings, const std::string& dst,
                        const std::string& name, const RunSources* sources) {
    return write_rendering(rendering, plan_file(settings.parsed(), {}, dst, name), sources);
}

namespace {

// The rule for the plan's output: the source's bytes stand for it only where they are the same
// kind of file (the format and the extension the output would have, the same pixel size) and
// carry nothing the user asked to drop (the source's metadata all goes with them).
NeverLarger never_larger_for(const Rendering& rendering, const FilePlan& plan) {
    NeverLarger rule;
    rule.source = rendering.opened_source();
    rule.stored_width = rendering.source_width();
    rule.stored_height = rendering.source_height();
    const VImage& written = rendering.picture().image;
    rule.may_copy =
        rendering.source_format() == plan.known_format() &&
        ascii_lower(split_name(platform::utf8_of(platform::path_from_utf8(plan.name).filename()))
                        .extension) == plan.extension &&
        written.width() == rendering.upright_width() &&
        written.height() == rendering.upright_height() &&
        plan.metadata.get() == MetadataChoice::keep && !plan.has_dpi;
    return rule;
}

}  // namespace

Outcome write_rendering(Rendering& rendering, const FilePlan& plan, const RunSources* sources,
                        bool* larger) {
    const fs::path out_path = plan.output_path();
    std::error_code ec;
    if (fs::exists(out_path, ec) && !plan.overwrite) {
        // Only when the output appeared after the conversion began (see check_before_skipping):
        // the source is decoded already, so its damage is still reported.
        rendering.check_source();
        return Outcome::skipped;
    }
    if (sources)
        sources->check_output(out_path, plan.name);
    // Written into the open folder, so that no link put on the way since leads elsewhere.
    const OutputFolder folder(platform::path_from_utf8(plan.destination), plan.subfolder);
    const SizeLimit limit = size_limit_for(rendering, plan);
    const FileTimes* times = plan.keep_dates ? &rendering.source_times() : nullptr;
    std::optional<NeverLarger> never_larger;
    if (plan.never_larger)
        never_larger = never_larger_for(rendering, plan);
    Placement placed = Placement::placed;
    try {
        rendering.compute([&] {
            placed = write_output(
                rendering.picture(), plan.format(), plan.quality,
                [&] { return plan.background.get(); }, folder.path() / out_path.filename(),
                plan.overwrite,
                [&rendering] {
                    // Asked before the file is placed: pixels that failed unseen fail it here,
                    // while nothing of it is in place yet.
                    rendering.check_decoded();
                    return rendering.stop_signal() && rendering.stop_signal()->raised();
                },
                times, rendering.kept_metadata(), &limit, never_larger ? &*never_larger : nullptr);
        });
    } catch (const vips::VError& e) {
        // Messages name the output as it was written, through the open folder.
        throw StagedError(folder.naming_folder(e.what()), stage_of(e));
    } catch (const FailureError& e) {
        Failure failure = e.failure();
        for (auto& [placeholder, value] : failure.values)
            value = folder.naming_folder(value);
        throw FailureError(std::move(failure));
    } catch (const std::runtime_error& e) {
        const std::string message = folder.naming_folder(e.what());
        if (message == e.what())
            throw;
        throw std::runtime_error(message);
    }
    if (larger && never_larger)
        *larger = never_larger->larger && placed == Placement::placed;
    // Without overwriting, a file that took the name during the encode is left alone.
    return placed == Placement::placed ? Outcome::ok : Outcome::skipped;
}

SizeLimit size_limit_for(const FilePlan& plan, std::function<VImage(const VImage& prepared)> hold) {
    SizeLimit limit;
    limit.bytes = plan.largest_size();
    if (limit.bytes > 0)
        limit.hold = std::move(hold);
    return limit;
}

SizeLimit size_limit_for(Rendering& rendering, const FilePlan& plan) {
    return size_limit_for(
        plan, [&rendering](const VImage& prepared) { return rendering.hold_in_memory(prepared); });
}

std::string output_extension_for(const JobSettings& settings, const std::string& name) {
    return output_name(platform::utf8_of(platform::path_from_utf8(name).filename()),
                       settings.suffix(), settings.out_format())
        .extension;
}

Failure conversion_failure(const std::exception& e) {
    if (const auto* library = dynamic_cast<const vips::VError*>(&e))
        return library_failure_of(*library).failure();
    return failure_of(e);
}

Outcome _process_one(const JobSettings& settings, const std::string& src, const std::string& dst,
                     const std::string& name, ErrorText error_text, StopSignal* stop,
                     const FileGuards* limits, uint64_t* pixels) {
    return _process_one(plan_file(settings.parsed(), src, dst, name), error_text, stop, limits,
                        pixels);
}

Outcome _process_one(const FilePlan& plan, ErrorText error_text, StopSignal* stop,
                     const FileGuards* limits, uint64_t* pixels, const FileProgress* progress,
                     ConvertedSize* sizes, bool* larger) {
    ensure_vips_started();
    const auto convert = [&] {
        std::error_code ec;
        if (!plan.overwrite && fs::exists(plan.output_path(), ec)) {
            check_before_skipping(plan);
            return Outcome::skipped;
        }
        Rendering rendering(plan, stop, limits);
        if (pixels)
            *pixels = rendering.source_pixels();
        if (progress && progress->opened)
            progress->opened(rendering.source_pixels());
        if (sizes) {
            sizes->source_width = rendering.source_width();
            sizes->source_height = rendering.source_height();
        }
        std::optional<WrittenShare> share;
        if (progress && progress->advanced)
            share.emplace(rendering.picture().image, progress->advanced);
        const Outcome outcome =
            write_rendering(rendering, plan, limits ? limits->sources : nullptr, larger);
        // The picture is what the output shows: its format changes its pixels, never its size.
        if (sizes && outcome == Outcome::ok) {
            sizes->width = rendering.picture().image.width();
            sizes->height = rendering.picture().image.height();
        }
        return outcome;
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
        throw library_failure_of(e);
    }
}

std::vector<OutputOutcome> _process_outputs(const FilePlan& plan, ErrorText error_text,
                                            StopSignal* stop, const FileGuards* limits,
                                            uint64_t* pixels, const FileProgress* progress,
                                            const std::vector<size_t>& only,
                                            ConvertedSize* source) {
    ensure_vips_started();
    // Extra outputs that do not read fail the whole source, before anything is read.
    std::vector<const FilePlan*> outputs{&plan};
    for (const FilePlan& extra : plan.extra_outputs())
        outputs.push_back(&extra);
    std::vector<OutputOutcome> results(outputs.size());
    std::vector<size_t> asked;
    for (size_t i = 0; i < outputs.size(); ++i) {
        if (only.empty() || std::find(only.begin(), only.end(), i) != only.end())
            asked.push_back(i);
    }
    const auto failed_alone = [&](size_t i, const std::exception& e) {
        const auto* library = dynamic_cast<const vips::VError*>(&e);
        if (library && error_text == ErrorText::shared) {
            results[i].shared_text = true;
            results[i].failure = failure_of(e);
            return;
        }
        results[i].failure = library ? library_failure_of(*library).failure() : failure_of(e);
        // The next output's message is its own.
        if (error_text == ErrorText::own)
            clear_vips_errors();
    };
    const auto convert = [&] {
        // An output there already, overwriting off, is skipped as a single one is, unread.
        std::vector<size_t> pending;
        for (size_t i : asked) {
            std::error_code ec;
            if (!outputs[i]->overwrite && fs::exists(outputs[i]->output_path(), ec)) {
                check_before_skipping(*outputs[i]);
                results[i].outcome = Outcome::skipped;
            } else {
                pending.push_back(i);
            }
        }
        bool opened = false;
        size_t done = 0;
        for (size_t next = 0; next < pending.size();) {
            std::vector<const FilePlan*> left;
            for (size_t k = next; k < pending.size(); ++k)
                left.push_back(outputs[pending[k]]);
            std::optional<Rendering> rendering;
            try {
                rendering.emplace(left, stop, limits);
            } catch (const std::exception& e) {
                // The source itself failed: every output with it.
                if (!opened)
                    throw;
                failed_alone(pending[next++], e);
                continue;
            }
            if (!opened) {
                opened = true;
                if (pixels)
                    *pixels = rendering->source_pixels();
                if (progress && progress->opened)
                    progress->opened(rendering->source_pixels());
                if (source) {
                    source->source_width = rendering->source_width();
                    source->source_height = rendering->source_height();
                }
            }
            const size_t end = rendering->serves_several() ? pending.size() : next + 1;
            for (; next < end; ++next) {
                const size_t i = pending[next];
                try {
                    if (rendering->serves_several())
                        rendering->render_for(*outputs[i]);
                    // Each output's share of the whole, in the order they are written.
                    const std::function<void(double)> told = [&, k = done](double share) {
                        progress->advanced((double(k) + share) / double(pending.size()));
                    };
                    std::optional<WrittenShare> share;
                    if (progress && progress->advanced)
                        share.emplace(rendering->picture().image, told);
                    results[i].outcome = write_rendering(*rendering, *outputs[i],
                                                         limits ? limits->sources : nullptr);
                    if (results[i].outcome == Outcome::ok) {
                        results[i].width = rendering->picture().image.width();
                        results[i].height = rendering->picture().image.height();
                    }
                } catch (const std::exception& e) {
                    failed_alone(i, e);
                }
                ++done;
            }
        }
    };
    if (error_text == ErrorText::shared) {
        try {
            convert();
        } catch (const vips::VError& e) {
            throw LibraryError(e.what());
        }
        return results;
    }
    const VipsErrorsCleared cleared;
    try {
        convert();
    } catch (const vips::VError& e) {
        throw library_failure_of(e);
    }
    return results;
}

}  // namespace tolvane
