#include "memory_estimate.h"

#include "core/failure.h"
#include "core/formats.h"
#include "core/formats/byte_reading.h"

#include <algorithm>
#include <climits>
#include <stdexcept>

namespace tolvane {
namespace {

constexpr uint64_t MiB = uint64_t(1) << 20;
constexpr uint64_t GiB = uint64_t(1) << 30;

// A pipeline's fixed cost: the library's threads, caches and the encoder's own state.
constexpr uint64_t PIPELINE_BASE = 64 * MiB;
// Rows of the decoded width each streaming stage keeps in flight (tiles of the pipeline, the
// resampler's window, the encoder's rows), all stages together.
constexpr uint64_t ROWS_IN_FLIGHT = 256;
// What the metadata library holds for one source's metadata within the limits on its blocks.
constexpr uint64_t METADATA_PARSE_BYTES = 64 * MiB;

// The output rendered for the search of its quality: 8-bit sRGB, alpha included.
constexpr uint64_t HELD_BYTES_PER_PIXEL = 4;
// An encoding in memory, grown as it is written.
constexpr uint64_t ENCODING_BYTES_PER_PIXEL = 3;

using bytes::plus;
using bytes::times;

uint64_t pixels(Size s) {
    return times(uint64_t(std::max(s.width, 0)), uint64_t(std::max(s.height, 0)));
}

uint64_t pixel_bytes(const SourceHeader& h) {
    return times(uint64_t(h.channels), uint64_t(h.bytes_per_sample));
}

}  // namespace

uint64_t decoder_memory(const SourceHeader& h) {
    return h.format && h.format->decoder_memory ? h.format->decoder_memory(h) : 0;
}

uint64_t estimate_memory(const SourceHeader& h, const ConversionShape& s) {
    uint64_t total = PIPELINE_BASE;
    total = plus(total, decoder_memory(h));
    total = plus(total, times(times(uint64_t(std::max(s.decoded.width, 0)), pixel_bytes(h)),
                              ROWS_IN_FLIGHT));
    // The resampled image held whole, once for both.
    if (s.turned || s.cut_from_pixels)
        total = plus(total, times(pixels(s.resampled), pixel_bytes(h)));
    const ImageFormat* output = s.output;
    if (output && output->encoder_bytes_per_pixel)
        total = plus(total, times(pixels(s.written), output->encoder_bytes_per_pixel(s.quality)));
    if (s.keeps_metadata) {
        // The metadata library's parse, within its limits, and the output rewritten in memory:
        // the file written and the library's new copy, each at most the format's bytes a pixel
        // (see ImageFormat::file_bytes_per_pixel). Measured: a 192 MB TIFF kept its metadata at a
        // peak of 441 MB.
        const uint64_t file_bytes = output ? output->file_bytes_per_pixel : 1;
        total = plus(total, METADATA_PARSE_BYTES);
        total = plus(total, times(pixels(s.written), 2 * file_bytes));
    }
    if (s.max_file_size > 0) {
        // The rendering held for the search, the encoding under way (at most about the size of
        // the 8-bit pixels it encodes) and the best one found so far, within the limit.
        total =
            plus(total, times(pixels(s.written), HELD_BYTES_PER_PIXEL + ENCODING_BYTES_PER_PIXEL));
        total = plus(total, s.max_file_size);
    }
    return total;
}

void check_pixel_count(uint64_t width, uint64_t height, uint64_t max_pixels) {
    const uint64_t count = times(width, height);
    FailureValues size = {{"width", std::to_string(width)}, {"height", std::to_string(height)}};
    if (count > max_pixels) {
        const bool megapixels = max_pixels % 1'000'000 == 0;
        size["limit"] = std::to_string(megapixels ? max_pixels / 1'000'000 : max_pixels);
        throw FailureError(
            megapixels ? FailureKind::pixel_limit_megapixels : FailureKind::pixel_limit, size);
    }
    if (width > INT_MAX || height > INT_MAX)
        throw FailureError(FailureKind::image_too_large, size);
}

Failure over_budget(uint64_t needed, uint64_t limit) {
    // Counts of bytes, which each language writes in its own units.
    return {FailureKind::over_memory_budget,
            {{"needed", std::to_string(needed)}, {"limit", std::to_string(limit)}}};
}

std::string over_budget_message(uint64_t needed, uint64_t limit) {
    return english_text(over_budget(needed, limit));
}

}  // namespace tolvane
