#include "preview.h"

#include "core/run/memory_estimate.h"
#include "core/run/vips_runtime.h"
#include "core/writing/output_writer.h"

#include <glib.h>

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <optional>

namespace tolvane {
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
                        PreviewDisplay display) {
    const uint64_t output_pixels = uint64_t(output.width) * uint64_t(output.height);
    const uint64_t shown_pixels = uint64_t(shown.width) * uint64_t(shown.height);
    const uint64_t headers = 1 << 20;
    uint64_t bytes = output_pixels * bytes_per_pixel + headers;
    if (display == PreviewDisplay::with_pixels) {
        bytes += shown_pixels * 4 * 4;
        if (shown == output)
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

// Our own output, opened from its bytes. The loaders of formats we only write stay blocked for
// everything else.
VImage opened_output(const ImageFormat& format, const Bytes& encoded) {
    const auto open = [&] {
        return VImage::new_from_buffer(encoded.data(), encoded.size(), "",
                                       VImage::option()->set("access", VIPS_ACCESS_SEQUENTIAL));
    };
    if (!format.own_output_loader)
        return open();
    static std::mutex opening;
    const std::lock_guard lock(opening);
    vips_operation_block_set(format.own_output_loader, FALSE);
    try {
        VImage opened = open();
        vips_operation_block_set(format.own_output_loader, TRUE);
        return opened;
    } catch (...) {
        vips_operation_block_set(format.own_output_loader, TRUE);
        throw;
    }
}

// The output decoded back from its bytes, at the display's size.
DisplayPixels decoded_for_display(Rendering& rendering, const ImageFormat& format,
                                  const Bytes& encoded, Extent shown, StopSignal* stop) {
    const VImage decoded = opened_output(format, encoded);
    const VImage display = displayable(resized_to(decoded, shown));
    std::optional<StopSignal::Watch> watch;
    if (stop)
        watch.emplace(*stop, decoded);
    DisplayPixels pixels;
    rendering.compute([&] { pixels = pixels_of(display); });
    return pixels;
}

Background background_of(const JobSettings& settings) {
    return [&settings] { return _hex_to_rgb(settings.bg_color()); };
}

// The first pass: the output encoded and, when it is shown whole, the pixels it was encoded from.
void render_output(PreviewResult& result, const JobSettings& settings, const std::string& folder,
                   const std::string& name, StopSignal* stop, const FileGuards* limits,
                   PreviewDisplay display) {
    const ImageFormat& format = output_format(result.extension);
    const auto stopped = [stop] { return stop && stop->raised(); };
    Rendering rendering(settings, folder, name, stop, limits);
    const VImage prepared = prepare_output(rendering.picture(), format, background_of(settings));
    const Extent output{prepared.width(), prepared.height()};
    const Extent shown = display_extent(output);
    result.width = output.width;
    result.height = output.height;
    result.display_reduced = shown != output;
    const MemoryBudget::Reservation extra = hold_preview_memory(
        limits, preview_memory(output, VIPS_IMAGE_SIZEOF_PEL(prepared.get_image()), shown, display),
        stop);
    const SizeLimit limit = size_limit_for(rendering, settings, name);
    const KeptMetadata* metadata = rendering.kept_metadata();
    const bool source_from_held = display == PreviewDisplay::with_pixels && !result.display_reduced;
    if (source_from_held) {
        // Held once: encoded from memory, and shown as the picture before its encoding.
        VImage held;
        rendering.compute([&] { held = rendering.hold_in_memory(prepared); });
        const VImage source_display = displayable(held);
        rendering.compute([&] {
            result.encoded =
                encode_output(held, format, settings.quality(), name, stopped, metadata, &limit);
            result.source = pixels_of(source_display);
        });
    } else {
        rendering.compute([&] {
            result.encoded = encode_output(prepared, format, settings.quality(), name, stopped,
                                           metadata, &limit);
        });
    }
    if (display == PreviewDisplay::with_pixels)
        result.output = decoded_for_display(rendering, format, result.encoded, shown, stop);
}

// Settings whose output is the display's copy of the source: the same picture, scaled by the
// run's own resampling (a JPEG shrinks while it decodes), padded on a canvas of the display's size
// in "pad" mode.
JobSettings display_settings(const JobSettings& settings, Extent shown) {
    JobSettings reduced = settings.snapshot();
    if (settings.mode() == "pad") {
        reduced.set_exact_width(std::to_string(shown.width));
        reduced.set_exact_height(std::to_string(shown.height));
    } else {
        reduced.set_mode("fit");
        reduced.set_max_width(std::to_string(shown.width));
        reduced.set_max_height(std::to_string(shown.height));
    }
    return reduced;
}

// For an output too large to hold twice, the source at the display's size comes from a second
// pass over the file, rendered at that size. Reducing the full-size picture as it streamed past
// fell behind the decoder of a very large JPEG ("out of order read").
void render_reduced_source(PreviewResult& result, const JobSettings& settings,
                           const std::string& folder, const std::string& name, StopSignal* stop,
                           const FileGuards* limits) {
    const ImageFormat& format = output_format(result.extension);
    const Extent shown{result.output.width, result.output.height};
    const JobSettings reduced = display_settings(settings, shown);
    Rendering rendering(reduced, folder, name, stop, limits);
    const uint64_t shown_pixels = uint64_t(shown.width) * uint64_t(shown.height);
    const MemoryBudget::Reservation extra =
        hold_preview_memory(limits, result.encoded.size() + shown_pixels * 4 * 4, stop);
    const VImage prepared = prepare_output(rendering.picture(), format, background_of(reduced));
    // Fit never enlarges: a source enlarged by its percentage comes out smaller, and is brought
    // to the display's size from memory.
    VImage held;
    rendering.compute([&] { held = prepared.copy_memory(); });
    const VImage display = displayable(resized_to(held, shown));
    rendering.compute([&] { result.source = pixels_of(display); });
}

struct VipsErrorsCleared {
    VipsErrorsCleared() { clear_vips_errors(); }
    ~VipsErrorsCleared() { clear_vips_errors(); }
};

}  // namespace

PreviewResult render_preview(const JobSettings& settings, const std::string& folder,
                             const std::string& name, StopSignal* stop, const FileGuards* limits,
                             PreviewDisplay display) {
    PreviewResult result;
    try {
        ensure_vips_started();
        const VipsErrorsCleared cleared;
        const JobSettings snapshot = settings.snapshot();
        std::error_code ec;
        result.source_bytes = fs::file_size(fs::path(folder) / name, ec);
        result.extension = output_extension_for(snapshot, name);
        render_output(result, snapshot, folder, name, stop, limits, display);
        if (display == PreviewDisplay::with_pixels && result.display_reduced)
            render_reduced_source(result, snapshot, folder, name, stop, limits);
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
