#include "preview.h"

#include "core/formats/own_output.h"
#include "core/run/memory_estimate.h"
#include "core/run/vips_runtime.h"
#include "core/writing/output_writer.h"
#include "platform/file_status.h"
#include "platform/utf8_paths.h"

#include <glib.h>

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <optional>
#include <sstream>

namespace tolvane {

// What a render kept for the next one: the pixels the encoder takes, in memory, and what else an
// encoding and its display need from the file.
struct PreviewCache::Entry {
    std::string key;
    vips::VImage prepared;
    std::shared_ptr<const KeptMetadata> metadata;
    DisplayPixels source;
    uint64_t bytes = 0;  // what the two take
    MemoryBudget::Reservation memory;
};

PreviewCache::PreviewCache() = default;
PreviewCache::~PreviewCache() = default;

void PreviewCache::drop() {
    std::shared_ptr<const Entry> dropped;
    const std::lock_guard lock(mutex_);
    dropped.swap(entry_);
}

uint64_t PreviewCache::kept_bytes() const {
    const std::lock_guard lock(mutex_);
    return entry_ ? entry_->bytes : 0;
}

uint64_t PreviewCache::hits() const {
    const std::lock_guard lock(mutex_);
    return hits_;
}

std::shared_ptr<const PreviewCache::Entry> PreviewCache::find(const std::string& key) {
    std::shared_ptr<const Entry> outdated;
    const std::lock_guard lock(mutex_);
    if (entry_ && entry_->key == key) {
        ++hits_;
        return entry_;
    }
    // Given back before the render that replaces it needs the memory.
    outdated.swap(entry_);
    return nullptr;
}

void PreviewCache::keep(std::shared_ptr<const Entry> entry) {
    const std::lock_guard lock(mutex_);
    entry_.swap(entry);
}

namespace {

namespace fs = std::filesystem;
using vips::VImage;

struct Extent {
    int width = 0;
    int height = 0;
    friend bool operator==(const Extent&, const Extent&) = default;
};

// The output's size, reduced when needed so that its long side is at most the display limit.
Extent display_extent(Extent output) {
    const int longest = std::max(output.width, output.height);
    if (longest <= PREVIEW_DISPLAY_LIMIT)
        return output;
    const double scale = double(PREVIEW_DISPLAY_LIMIT) / longest;
    return {std::max(1, int(output.width * scale + 0.5)),
            std::max(1, int(output.height * scale + 0.5))};
}

// What the preview holds beyond what the conversion itself needs: the encoded output, counted at
// the size of its pixels, which an encoder of ours exceeds only by its headers; the prepared
// pixels when they are held to be shown whole; the two display copies and the buffers they are
// read into.
uint64_t preview_memory(Extent output, uint64_t bytes_per_pixel, Extent shown,
                        PreviewDisplay display, bool pixels_kept = false) {
    const uint64_t output_pixels = uint64_t(output.width) * uint64_t(output.height);
    const uint64_t shown_pixels = uint64_t(shown.width) * uint64_t(shown.height);
    const uint64_t headers = 1 << 20;
    uint64_t bytes = output_pixels * bytes_per_pixel + headers;
    if (display == PreviewDisplay::with_pixels) {
        bytes += shown_pixels * 4 * 4;
        if (shown == output && !pixels_kept)
            bytes += output_pixels * bytes_per_pixel;
    }
    return bytes;
}

// Waits for the preview's own share of the budget, beside the conversion's, which is held
// already: with one file in flight at a time, a total over the limit would never be granted.
MemoryBudget::Reservation hold_preview_memory(const FileGuards* limits, uint64_t bytes,
                                              StopSignal* stop) {
    if (!limits || !limits->memory)
        return {};
    MemoryBudget& budget = *limits->memory;
    const uint64_t total = budget.reserved() + bytes;
    if (total > budget.limit())
        throw FailureError(over_budget(total, budget.limit()));
    MemoryBudget::Reservation held =
        budget.reserve(bytes, [stop] { return stop && stop->raised(); });
    if (held.bytes() == 0 && bytes > 0)
        throw FailureError(FailureKind::stopped);
    return held;
}

// 8-bit sRGB with three bands, or four where there is an alpha band. Builds the pipeline only.
VImage displayable(VImage image) {
    if (image.interpretation() != VIPS_INTERPRETATION_sRGB || image.bands() < 3)
        image = image.colourspace(VIPS_INTERPRETATION_sRGB);
    if (image.format() != VIPS_FORMAT_UCHAR)
        image = image.cast(VIPS_FORMAT_UCHAR);
    const int bands = image.has_alpha() ? 4 : 3;
    if (image.bands() > bands)
        image = image.extract_band(0, VImage::option()->set("n", bands));
    return image;
}

VImage resized_to(const VImage& image, Extent extent) {
    if (Extent{image.width(), image.height()} == extent)
        return image;
    // Resized as it streams past, since the image is read in one pass from the top; the scales
    // round to the display's size exactly.
    return image.resize(double(extent.width) / image.width(),
                        VImage::option()->set("vscale", double(extent.height) / image.height()));
}

// Computes the pixels.
DisplayPixels pixels_of(const VImage& image) {
    DisplayPixels shown;
    size_t size = 0;
    void* data = image.write_to_memory(&size);
    const auto* begin = static_cast<const unsigned char*>(data);
    shown.pixels.assign(begin, begin + size);
    g_free(data);
    shown.width = image.width();
    shown.height = image.height();
    shown.bands = image.bands();
    return shown;
}

// Our own output, opened from its bytes.
VImage opened_output(const ImageFormat& format, const Bytes& encoded) {
    return open_own_output(format, [&] {
        return VImage::new_from_buffer(encoded.data(), encoded.size(), "",
                                       VImage::option()->set("access", VIPS_ACCESS_SEQUENTIAL));
    });
}

// The output decoded back from its bytes, at the display's size. `rendering` is a Rendering or a
// PlainWork.
template <typename Work>
DisplayPixels decoded_for_display(Work& rendering, const ImageFormat& format, const Bytes& encoded,
                                  Extent shown, StopSignal* stop) {
    const VImage decoded = opened_output(format, encoded);
    const VImage display = displayable(resized_to(decoded, shown));
    std::optional<StopSignal::Watch> watch;
    if (stop)
        watch.emplace(*stop, decoded);
    DisplayPixels pixels;
    rendering.compute([&] { pixels = pixels_of(display); });
    return pixels;
}

Background background_of(const FilePlan& plan) {
    return [&plan] { return plan.background.get(); };
}

// Pixels kept in memory encoded without a Rendering, their library failures as they come.
struct PlainWork {
    template <typename Work>
    void compute(Work&& work) {
        work();
    }
};

// A value of the plan in a cache key; a value that did not read fails every render that needs it,
// and leaves the pixels of one that does not need it as they are, whatever its text.
template <typename T, typename Write>
void key_part(std::ostringstream& key, const Parsed<T>& value, Write&& write) {
    if (value.ok())
        write(value.get());
    else
        key << '!';
    key << '\0';
}

// Everything that shapes the prepared pixels: the file as it is on disk now, and the plan's
// values the stages before the encoder use. Empty when the file cannot be looked at (the render
// reports why).
std::optional<std::string> cache_key(const FilePlan& plan, const FileGuards* limits) {
    const fs::path path =
        platform::path_from_utf8(plan.folder) / platform::path_from_utf8(plan.name);
    std::error_code ec;
    const auto file = platform::status_of(path, platform::Links::followed, ec);
    if (!file)
        return std::nullopt;
    std::ostringstream key;
    const char end = '\0';
    const platform::FileIdentity& id = file->identity;
    key << platform::utf8_of(path) << end << id.volume << ' ' << id.file_high << ' ' << id.file_low
        << ' ' << file->size << ' ' << file->times.modified.seconds << '.'
        << file->times.modified.nanoseconds << ' ' << file->changed.seconds << '.'
        << file->changed.nanoseconds << end;
    const ResizeSettings& resize = plan.resize;
    const auto number = [&key](int n) { key << n; };
    key << int(resize.mode) << end;
    for (const Parsed<int>* size : {&resize.percent, &resize.max_width, &resize.max_height,
                                    &resize.exact_width, &resize.exact_height})
        key_part(key, *size, number);
    key << resize.no_enlarge << end;
    key_part(key, resize.anchor, [&key](FillAnchor a) { key << int(a); });
    key_part(key, plan.background, [&key](Rgb c) { key << c.r << ' ' << c.g << ' ' << c.b; });
    key_part(key, plan.metadata, [&key](MetadataChoice m) { key << int(m); });
    // A chosen resolution is marked on the prepared pixels.
    key << plan.has_dpi << end;
    if (plan.has_dpi)
        key_part(key, plan.dpi, number);
    key << plan.extension << end << (limits ? limits->max_pixels : 0);
    return key.str();
}

// A render from kept pixels: only the encoder and the display of its output run again.
void render_kept(PreviewResult& result, const PreviewCache::Entry& kept, const FilePlan& plan,
                 StopSignal* stop, const FileGuards* limits) {
    const ImageFormat& format = plan.format();
    const Extent output{kept.prepared.width(), kept.prepared.height()};
    result.width = output.width;
    result.height = output.height;
    const MemoryBudget::Reservation extra =
        hold_preview_memory(limits,
                            preview_memory(output, VIPS_IMAGE_SIZEOF_PEL(kept.prepared.get_image()),
                                           output, PreviewDisplay::with_pixels, true),
                            stop);
    const auto stopped = [stop] { return stop && stop->raised(); };
    // Already in memory: the search encodes from the kept pixels themselves.
    const SizeLimit limit = size_limit_for(plan, [](const VImage& prepared) { return prepared; });
    PlainWork turn;
    // A handle of its own, for the stop to kill: the kept pixels stay whole for the next render.
    const VImage input = kept.prepared.copy();
    std::optional<StopSignal::Watch> watch;
    if (stop)
        watch.emplace(*stop, input);
    turn.compute([&] {
        result.encoded = encode_output(input, format, plan.quality, plan.name, stopped,
                                       kept.metadata.get(), &limit);
    });
    result.output = decoded_for_display(turn, format, result.encoded, output, stop);
    result.source = kept.source;
}

// Whether the output format drops the picture's transparency (onto the background colour), so
// that the source shown must come from the picture rather than from the prepared pixels.
bool flattens(const Picture& picture, const VImage& prepared) {
    return picture.image.has_alpha() && !prepared.has_alpha() &&
           picture.image.width() == prepared.width() && picture.image.height() == prepared.height();
}

// What render_output leaves for the cache: the prepared pixels held whole.
struct HeldPixels {
    VImage prepared;
    std::shared_ptr<const KeptMetadata> metadata;
};

// The first pass: the output encoded and, when it is shown whole, the pixels it was encoded from.
void render_output(PreviewResult& result, const FilePlan& plan, StopSignal* stop,
                   const FileGuards* limits, PreviewDisplay display, HeldPixels* kept) {
    const ImageFormat& format = plan.format();
    const auto stopped = [stop] { return stop && stop->raised(); };
    Rendering rendering(plan, stop, limits);
    const VImage prepared = prepare_output(rendering.picture(), format, background_of(plan));
    const Extent output{prepared.width(), prepared.height()};
    const Extent shown = display_extent(output);
    result.width = output.width;
    result.height = output.height;
    result.display_reduced = shown != output;
    // A source shown unflattened is held whole beside the pixels prepared from it.
    const uint64_t unflattened =
        display == PreviewDisplay::with_pixels && !result.display_reduced &&
                flattens(rendering.picture(), prepared)
            ? uint64_t(output.width) * uint64_t(output.height) *
                  VIPS_IMAGE_SIZEOF_PEL(rendering.picture().image.get_image())
            : 0;
    const MemoryBudget::Reservation extra = hold_preview_memory(
        limits,
        preview_memory(output, VIPS_IMAGE_SIZEOF_PEL(prepared.get_image()), shown, display) +
            unflattened,
        stop);
    const SizeLimit limit = size_limit_for(rendering, plan);
    const KeptMetadata* metadata = rendering.kept_metadata();
    const bool source_from_held = display == PreviewDisplay::with_pixels && !result.display_reduced;
    if (source_from_held && flattens(rendering.picture(), prepared)) {
        // The source is shown as it is, its transparency kept, and the output prepared from the
        // same pixels in memory, since the file is read only once.
        Picture source = rendering.picture();
        rendering.compute([&] { source.image = source.image.copy_memory(); });
        VImage held;
        rendering.compute([&] {
            held = rendering.hold_in_memory(prepare_output(source, format, background_of(plan)));
        });
        const VImage source_display = displayable(source.image);
        rendering.compute([&] {
            result.encoded =
                encode_output(held, format, plan.quality, plan.name, stopped, metadata, &limit);
            result.source = pixels_of(source_display);
        });
        if (kept)
            *kept = {held, rendering.shared_metadata()};
    } else if (source_from_held) {
        // Held once: encoded from memory, and shown as the picture before its encoding.
        VImage held;
        rendering.compute([&] { held = rendering.hold_in_memory(prepared); });
        const VImage source_display = displayable(held);
        rendering.compute([&] {
            result.encoded =
                encode_output(held, format, plan.quality, plan.name, stopped, metadata, &limit);
            result.source = pixels_of(source_display);
        });
        if (kept)
            *kept = {held, rendering.shared_metadata()};
    } else {
        rendering.compute([&] {
            result.encoded =
                encode_output(prepared, format, plan.quality, plan.name, stopped, metadata, &limit);
        });
    }
    if (display == PreviewDisplay::with_pixels)
        result.output = decoded_for_display(rendering, format, result.encoded, shown, stop);
}

// A plan whose output is the display's copy of the source: the same picture, scaled by the run's
// own resampling (a JPEG shrinks while it decodes), padded on a canvas of the display's size in
// "pad" mode and cut to it in "fill" mode.
FilePlan display_plan(const FilePlan& plan, Extent shown) {
    FilePlan reduced = plan;
    if (plan.resize.mode == ResizeMode::pad || plan.resize.mode == ResizeMode::fill) {
        reduced.resize.exact_width = shown.width;
        reduced.resize.exact_height = shown.height;
    } else {
        reduced.resize.mode = ResizeMode::fit;
        reduced.resize.max_width = shown.width;
        reduced.resize.max_height = shown.height;
    }
    return reduced;
}

// For an output too large to hold twice, the source at the display's size comes from a second
// pass over the file, rendered at that size. Reducing the full-size picture as it streamed past
// fell behind the decoder of a very large JPEG ("out of order read").
void render_reduced_source(PreviewResult& result, const FilePlan& plan, StopSignal* stop,
                           const FileGuards* limits) {
    const ImageFormat& format = plan.format();
    const Extent shown{result.output.width, result.output.height};
    const FilePlan reduced = display_plan(plan, shown);
    Rendering rendering(reduced, stop, limits);
    const uint64_t shown_pixels = uint64_t(shown.width) * uint64_t(shown.height);
    const MemoryBudget::Reservation extra =
        hold_preview_memory(limits, result.encoded.size() + shown_pixels * 4 * 4, stop);
    const VImage prepared = prepare_output(rendering.picture(), format, background_of(reduced));
    // Shown as it is, its transparency kept where the output drops it. Fit never enlarges: a
    // source enlarged by its percentage comes out smaller, and is brought to the display's size
    // from memory.
    const VImage& picture = rendering.picture().image;
    const VImage& shown_source = flattens(rendering.picture(), prepared) ? picture : prepared;
    VImage held;
    rendering.compute([&] { held = shown_source.copy_memory(); });
    const VImage display = displayable(resized_to(held, shown));
    rendering.compute([&] { result.source = pixels_of(display); });
}

// The cache keeps at most this share of the budget, so that the estimate's renders, which wait
// for their memory beside it, still find room for large files.
constexpr uint64_t CACHE_BUDGET_SHARE = 8;

// Keeps the render's pixels for the next one, when their memory fits now beside everything else.
void keep_for_next(PreviewCache& cache, const std::string& key, HeldPixels held,
                   const PreviewResult& result, const FileGuards* limits) {
    auto entry = std::make_shared<PreviewCache::Entry>();
    const uint64_t bytes =
        VIPS_IMAGE_SIZEOF_IMAGE(held.prepared.get_image()) + result.source.pixels.size();
    if (limits && limits->memory) {
        MemoryBudget& budget = *limits->memory;
        if (bytes > budget.limit() / CACHE_BUDGET_SHARE)
            return;
        // Not waited for: a budget this full renders every time, as without a cache.
        entry->memory = budget.reserve(bytes, [] { return true; });
        if (entry->memory.bytes() == 0)
            return;
    }
    entry->key = key;
    entry->bytes = bytes;
    entry->prepared = std::move(held.prepared);
    entry->metadata = std::move(held.metadata);
    entry->source = result.source;
    cache.keep(std::move(entry));
}

}  // namespace

PreviewResult render_preview(const JobSettings& settings, const std::string& folder,
                             const std::string& name, StopSignal* stop, const FileGuards* limits,
                             PreviewDisplay display, PreviewCache* cache) {
    PreviewResult result;
    try {
        ensure_vips_started();
        const VipsErrorsCleared cleared;
        // Nothing is written: the plan has no destination.
        const FilePlan plan = plan_file(settings.parsed(), folder, {}, name);
        std::error_code ec;
        result.source_bytes =
            fs::file_size(platform::path_from_utf8(folder) / platform::path_from_utf8(name), ec);
        result.extension = plan.extension;
        result.dpi = plan.has_dpi ? plan.dpi.get() : 0;
        const std::optional<std::string> key = cache && display == PreviewDisplay::with_pixels
                                                   ? cache_key(plan, limits)
                                                   : std::nullopt;
        if (const auto entry = key ? cache->find(*key) : nullptr) {
            render_kept(result, *entry, plan, stop, limits);
        } else {
            HeldPixels held;
            render_output(result, plan, stop, limits, display, key ? &held : nullptr);
            if (display == PreviewDisplay::with_pixels && result.display_reduced)
                render_reduced_source(result, plan, stop, limits);
            if (key && !held.prepared.is_null() && !(stop && stop->raised()))
                keep_for_next(*cache, *key, std::move(held), result, limits);
        }
        // A stop met inside one of libvips' caches leaves black tiles rather than a failure.
        if (stop && stop->raised())
            throw FailureError(FailureKind::stopped);
    } catch (const std::exception& e) {
        const Failure failure =
            stop && stop->raised() ? Failure{FailureKind::stopped, {}} : conversion_failure(e);
        result = PreviewResult{};
        result.failure = failure;
    }
    return result;
}

}  // namespace tolvane
