#include "memory_estimate.h"

#include "core/formats.h"
#include "core/formats/byte_reading.h"

#include <algorithm>
#include <climits>
#include <cstdio>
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
    if (s.turned)
        total = plus(total, times(pixels(s.resampled), pixel_bytes(h)));
    const ImageFormat* output = format_for_extension(s.extension);
    if (output && output->encoder_bytes_per_pixel)
        total = plus(total, times(pixels(s.written), output->encoder_bytes_per_pixel(s.quality)));
    if (s.keeps_metadata) {
        // The metadata library's parse, within its limits, and the output rewritten in memory:
        // the file written and the library's new copy (an uncompressed TIFF or a PNG at most 4
        // bytes a pixel here, the other encoders' files far less). Measured: a 192 MB TIFF kept
        // its metadata at a peak of 441 MB.
        const bool loose = s.extension == ".tif" || s.extension == ".tiff" || s.extension == ".png";
        total = plus(total, METADATA_PARSE_BYTES);
        total = plus(total, times(pixels(s.written), loose ? 2 * 4 : 2));
    }
    return total;
}

void check_pixel_count(uint64_t width, uint64_t height, uint64_t max_pixels) {
    const uint64_t count = times(width, height);
    if (count > max_pixels) {
        char limit[32];
        if (max_pixels % 1'000'000 == 0) {
            std::snprintf(limit, sizeof limit, "%llu megapixels",
                          static_cast<unsigned long long>(max_pixels / 1'000'000));
        } else {
            std::snprintf(limit, sizeof limit, "%llu pixels",
                          static_cast<unsigned long long>(max_pixels));
        }
        throw std::runtime_error("image of " + std::to_string(width) + "×" +
                                 std::to_string(height) + " pixels; the limit is " + limit);
    }
    if (width > INT_MAX || height > INT_MAX)
        throw std::runtime_error("image too large: " + std::to_string(width) + "×" +
                                 std::to_string(height) + " pixels");
}

std::string memory_text(uint64_t bytes) {
    char text[32];
    if (bytes >= GiB) {
        std::snprintf(text, sizeof text, "%.1f GB", double(bytes) / double(GiB));
    } else {
        std::snprintf(text, sizeof text, "%llu MB",
                      static_cast<unsigned long long>((bytes + MiB - 1) / MiB));
    }
    return text;
}

std::string over_budget_message(uint64_t needed, uint64_t limit) {
    return "needs about " + memory_text(needed) + " of memory; the limit is " + memory_text(limit);
}

}  // namespace tolvane
