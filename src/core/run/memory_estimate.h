#pragma once

#include "core/failure.h"
#include "core/formats.h"
#include "core/formats/source_header.h"
#include "core/rendering/size_rules.h"

#include <cstdint>
#include <string>

namespace tolvane {

// What the conversion of one file will do, as far as its memory goes.
struct ConversionShape {
    Size decoded;         // as the decoder delivers it (JPEG may reduce while decoding)
    Size resampled;       // after resampling; equal to decoded when nothing is resampled
    Size written;         // the output image (the canvas in "pad" mode, the part kept in "fill")
    bool turned = false;  // the orientation is applied from memory, to the resampled image
    const ImageFormat* output = nullptr;  // the output's format; null when none takes its name
    int quality = 85;
    // The source's metadata is read, and the output rewritten with it in memory.
    bool keeps_metadata = false;
    // The largest file size, when it applies to the output's format: the output is then held in
    // memory for the search of its quality.
    uint64_t max_file_size = 0;
    // "fill" by attention or entropy: smartcrop reads the resampled image whole, from memory.
    bool cut_from_pixels = false;
};

// Bytes the decoder and the pipeline are expected to hold at their peak while converting the file
// with that shape: what the decoder keeps whole (each format's model, in its row of the table),
// the rows in flight, the orientation step, and what the encoder keeps of its whole output (also
// the format's own figure). Streaming paths count only their line buffers.
uint64_t estimate_memory(const SourceHeader& header, const ConversionShape& shape);

// What the decoder alone holds, before anything of the pipeline is known.
uint64_t decoder_memory(const SourceHeader& header);

// Refuses an image declaring more than max_pixels (width x height) with one line of text; also
// refuses sides the conversion cannot represent.
void check_pixel_count(uint64_t width, uint64_t height, uint64_t max_pixels);

// A file needing more memory than the whole budget; in English "needs about 2.1 GiB of memory; the
// limit is 1.0 GiB".
Failure over_budget(uint64_t needed, uint64_t limit);
std::string over_budget_message(uint64_t needed, uint64_t limit);

inline constexpr uint64_t DEFAULT_MAX_PIXELS = 1'000'000'000;

}  // namespace tolvane
