#pragma once

#include "core/formats.h"

#include <cstdint>

namespace tolvane {

// The few facts of a source's header that decide how much memory its decoding takes, read by us
// with a bounded number of small reads before any decoder sees the file: a decoder may already
// allocate what the header declares while reading it (a TIFF's colour profile, a GIF's frame).
// Each format's reader fills what its header gives; facts the header does not give, or gives in a
// form we do not follow, stay at their defaults, and the decoder then reports the damage.
struct SourceHeader {
    const ImageFormat* format = nullptr;
    uint64_t width = 0;  // as the decoder will deliver it; 0 when unknown
    uint64_t height = 0;
    uint64_t file_size = 0;
    int orientation = 1;       // 1 to 8, from the EXIF or TIFF tag
    int channels = 3;          // samples per pixel as decoded
    int bytes_per_sample = 1;  // 1, 2 (16-bit) or 4 (32-bit)

    bool progressive = false;        // JPEG: every coefficient is kept until the last scan
    uint64_t jpeg_coefficients = 0;  // JPEG: DCT coefficients of all components
    bool interlaced = false;         // PNG (Adam7): decoded whole before the first row leaves
    uint64_t tiff_chunk_bytes = 0;   // TIFF: one decoded row of tiles, or one strip
    uint64_t tiff_chunks = 0;        // TIFF: tiles or strips, whose offsets are held
    uint64_t tiff_tag_bytes = 0;     // TIFF: tag values read with the header, colour profile apart
    uint64_t icc_bytes = 0;          // TIFF: the colour profile, read with the header
    uint64_t bmp_run_bytes = 0;      // BMP: run-length coded pixels, one byte each, held whole
};

}  // namespace tolvane
