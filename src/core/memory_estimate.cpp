#include "memory_estimate.h"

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

uint64_t times(uint64_t a, uint64_t b) {
    return b != 0 && a > UINT64_MAX / b ? UINT64_MAX : a * b;
}

uint64_t plus(uint64_t a, uint64_t b) {
    return a > UINT64_MAX - b ? UINT64_MAX : a + b;
}

uint64_t pixels(Size s) {
    return times(uint64_t(std::max(s.width, 0)), uint64_t(std::max(s.height, 0)));
}

uint64_t pixel_bytes(const SourceHeader& h) {
    return times(uint64_t(h.channels), uint64_t(h.bytes_per_sample));
}

// AVIF: libheif's copy of the pixels, its YUV planes and the AV1 encoder's frames. JPEG XL: the
// whole image, which libvips gathers before encoding, and the encoder's floating-point planes.
// Measured as the peak over a JPEG run, for a 6000x4000 photo left at its size: about 450 MB and
// 1040 MB.
constexpr uint64_t AVIF_BYTES = 20;
constexpr uint64_t JXL_BYTES = 44;

// Bytes per output pixel an encoder keeps for the whole image, measured on this platform.
uint64_t encoder_bytes_per_pixel(const ConversionShape& s) {
    if (s.extension == ".jpg")
        return s.quality >= 90 ? 6 : 3;  // coefficients for the second, optimising pass
    if (s.extension == ".webp")
        return 6;  // the encoder's ARGB picture and its YUV planes
    if (s.extension == ".gif")
        return 10;  // the frame, its palette indices and the quantiser's copy
    if (s.extension == ".bmp")
        return 11;  // ImageMagick's 16-bit pixels and the encoded file in memory
    if (s.extension == ".avif")
        return AVIF_BYTES;
    if (s.extension == ".jxl")
        return JXL_BYTES;
    return 0;  // PNG and TIFF are written row by row
}

}  // namespace

uint64_t decoder_memory(const SourceHeader& h) {
    const uint64_t image = times(times(h.width, h.height), pixel_bytes(h));
    switch (h.format) {
        case SourceFormat::jpeg:
            return h.progressive ? times(h.jpeg_coefficients, 2) : 0;
        case SourceFormat::png:
            return h.interlaced ? image : 0;
        case SourceFormat::gif:
            return times(times(h.width, h.height), 4);
        case SourceFormat::webp:
            // The decoded image and the decoder's own planes: about 8 bytes a pixel for RGB,
            // lossy or lossless alike.
            return times(times(h.width, h.height), uint64_t(h.channels) + 5);
        case SourceFormat::tiff:
            // Two and a half decoded chunks (a row of tiles and the next one filling in the cache
            // that reorders them, or a strip and its raw bytes), measured on a 28672² TIFF of
            // 4096² tiles: 904 MB for rows of 352 MB. Then each chunk's place in the file, the
            // tags, and the colour profile, also copied into the image's metadata and the output.
            return plus(plus(times(h.tiff_chunk_bytes, 5) / 2, times(h.tiff_chunks, 16)),
                        plus(times(h.tiff_tag_bytes, 2), times(h.icc_bytes, 3)));
        case SourceFormat::bmp:
            // The file in memory, and ImageMagick's 16-bit pixels, which its resource policy
            // moves to disk beyond a few hundred megabytes.
            return plus(h.file_size, std::min(times(times(h.width, h.height), 8), 512 * MiB));
    }
    return 0;
}

uint64_t estimate_memory(const SourceHeader& h, const ConversionShape& s) {
    uint64_t total = PIPELINE_BASE;
    total = plus(total, decoder_memory(h));
    total = plus(total, times(times(uint64_t(std::max(s.decoded.width, 0)), pixel_bytes(h)),
                              ROWS_IN_FLIGHT));
    if (s.turned)
        total = plus(total, times(pixels(s.resampled), pixel_bytes(h)));
    total = plus(total, times(pixels(s.written), encoder_bytes_per_pixel(s)));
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
