// BMP: read and written by the program itself, the same way wherever libvips runs (libvips has no
// BMP decoder or encoder of its own); called for "BM" content alone.

#include "core/formats/bmp_layout.h"
#include "core/formats/bmp_loader.h"
#include "core/formats/bmp_pixels.h"
#include "core/formats/bmp_writer.h"
#include "core/formats/byte_reading.h"
#include "core/formats/loading.h"
#include "core/formats/output_file.h"
#include "core/formats/preparation.h"
#include "core/formats/rows.h"
#include "core/formats/source_header.h"

namespace tolvane {
namespace {

using namespace bytes;
using vips::VImage;

bool is_bmp(const Bytes& head) {
    return has(head, 0, "BM");
}

// From the bit count of the info header: 1 bit bilevel, up to 8 palette.
SourceTraits bmp_traits(const Bytes& head, const ReadAt&) {
    SourceTraits traits;
    if (head.size() < 30)
        return traits;
    const uint32_t header_size = le32(head, 14);
    const unsigned bit_count = header_size == 12 ? le16(head, 24) : le16(head, 28);
    traits.palette = bit_count > 1 && bit_count <= 8;
    traits.bilevel = bit_count == 1;
    return traits;
}

// The whole layout is read here, so that a variant the decoder does not read, a damaged header or
// a file shorter than its uncompressed pixels fails before anything is decoded.
void read_bmp_header(const OpenedSource& file, SourceHeader& h) {
    const bmp::Layout layout = bmp::parse(file.read(0, bmp::HEADER_BYTES), file.size());
    h.width = layout.width;
    h.height = layout.height;
    h.channels = layout.may_have_alpha() ? 4 : 3;
    h.bmp_run_bytes = layout.rle() ? times(layout.width, layout.height) : 0;
}

// Run-length codes say where the image ends; a file cut before that would otherwise decode with
// its last rows left at the first colour of the palette.
bool bmp_reaches_end(const OpenedSource& file) {
    const bmp::Layout layout = bmp::parse(file.read(0, bmp::HEADER_BYTES), file.size());
    return !layout.rle() ||
           bmp::walk_runs(layout, file.reader(), file.size(), nullptr) == bmp::RunsEnd::complete;
}

// Uncompressed rows are read as they are asked for; run-length coded ones are decoded whole.
uint64_t bmp_decoder_memory(const SourceHeader& h) {
    return h.bmp_run_bytes;
}

VImage load_bmp(const OpenedSource& file, int) {
    return load_bmp_from(source_of(file), load_options());
}

Bytes save_bmp_to_memory(const VImage& image, int) {
    return encode_bmp(image);
}

void save_bmp(const VImage& image, const OutputFile& file, int quality) {
    const Bytes encoded = save_bmp_to_memory(image, quality);
    VipsTarget* target = file.target.get_target();
    if (vips_target_write(target, encoded.data(), encoded.size()) != 0 ||
        vips_target_end(target) != 0)
        throw vips::VError();
}

int bmp_largest_side() {
    return BMP_LARGEST_SIDE;
}

// The whole file, which is written bottom row first.
uint64_t bmp_encoder_bytes_per_pixel(int) {
    return 4;
}

}  // namespace

ImageFormat bmp_format() {
    register_bmp_loader();
    return {.name = "bmp",
            .title = "BMP",
            .extensions = {".bmp"},
            .signature = is_bmp,
            .traits = bmp_traits,
            .read_header = read_bmp_header,
            .decoder_memory = bmp_decoder_memory,
            .reaches_end = bmp_reaches_end,
            .loader = BMP_LOADER_CLASS,
            .load = load_bmp,
            .prepare = prepare_without_profile,
            .save = save_bmp,
            .save_to_memory = save_bmp_to_memory,
            .encoder_bytes_per_pixel = bmp_encoder_bytes_per_pixel,
            .largest_side = bmp_largest_side};
}

}  // namespace tolvane
