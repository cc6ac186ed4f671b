// TIFF and BigTIFF: read and written (uncompressed, as decoded).

#include "core/formats/byte_reading.h"
#include "core/formats/exif_block.h"
#include "core/formats/in_memory.h"
#include "core/formats/loading.h"
#include "core/formats/metadata_rewrite.h"
#include "core/formats/output_file.h"
#include "core/formats/picture.h"
#include "core/formats/resolution.h"
#include "core/formats/rows.h"
#include "core/formats/source_header.h"
#include "core/formats/tiff_directory.h"

#include <algorithm>
#include <string_view>

namespace tolvane {
namespace {

using namespace bytes;
using vips::VImage;

bool is_tiff(const Bytes& head) {
    using std::string_view;
    return has(head, 0, string_view("II*\0", 4)) || has(head, 0, string_view("MM\0*", 4)) ||
           has(head, 0, string_view("II+\0", 4)) || has(head, 0, string_view("MM\0+", 4));
}

// From the first image directory of a classic TIFF: palette, or bilevel (one sample of one bit;
// a missing BitsPerSample means one bit, the format's default). BigTIFF tells nothing.
SourceTraits tiff_traits(const Bytes& head, const ReadAt& read) {
    SourceTraits traits;
    if (head.size() < 8 || head[2] == '+' || head[3] == '+')
        return traits;  // BigTIFF: plain filtering applies
    const TiffDirectory dir(read, 0);
    const auto photometric = dir.first_number(262);
    // BitsPerSample repeats its value per sample: several values are never bilevel.
    const auto* bits_entry = dir.find(258);
    const uint64_t bits = !bits_entry              ? 1
                          : bits_entry->count != 1 ? 0
                                                   : dir.first_number(258).value_or(0);
    traits.palette = photometric == 3u;
    traits.bilevel = (photometric == 0u || photometric == 1u) && bits == 1 &&
                     dir.first_number(277).value_or(1) == 1;
    return traits;
}

void read_tiff_header(const OpenedSource& file, SourceHeader& h) {
    const TiffDirectory dir(file.reader(), 0);
    // The decoder keeps sizes in 32 bits; larger ones are refused long before they matter here.
    h.width = std::min<uint64_t>(dir.first_number(256).value_or(0), UINT32_MAX);
    h.height = std::min<uint64_t>(dir.first_number(257).value_or(0), UINT32_MAX);
    h.orientation = valid_orientation(dir.first_number(274).value_or(1));
    const uint64_t samples = std::max<uint64_t>(1, dir.first_number(277).value_or(1));
    const uint64_t bits = std::max<uint64_t>(1, dir.first_number(258).value_or(1));
    h.channels = static_cast<int>(std::min<uint64_t>(samples, 1u << 16));
    h.bytes_per_sample = static_cast<int>(std::clamp<uint64_t>(ceil_div(bits, 8), 1, 8));
    // Everything is computed in bits per row first, then bytes: a 1-bit image packs 8 per byte.
    const uint64_t sample_bits = std::min<uint64_t>(samples * bits, 1u << 20);
    const auto tile_width = dir.first_number(322);
    const auto tile_height = dir.first_number(323);
    if (tile_width && tile_height && *tile_width > 0 && *tile_height > 0) {
        const uint64_t across = ceil_div(h.width, *tile_width);
        h.tiff_chunks = times(across, ceil_div(h.height, *tile_height));
        h.tiff_chunk_bytes =
            times(ceil_div(times(times(across, *tile_width), sample_bits), 8), *tile_height);
    } else {
        const uint64_t rows = std::min(dir.first_number(278).value_or(h.height), h.height);
        h.tiff_chunks = rows == 0 ? 0 : ceil_div(h.height, rows);
        h.tiff_chunk_bytes = times(ceil_div(times(h.width, sample_bits), 8), rows);
    }
    for (const auto& e : dir.entries()) {
        if (!dir.out_of_line(e))
            continue;
        // A value cannot be longer than what follows it in the file; a reader fills its buffer
        // from the file as it goes.
        const uint64_t offset = dir.value_offset(e);
        const uint64_t bytes =
            offset >= file.size() ? 0 : std::min(dir.value_bytes(e), file.size() - offset);
        (e.tag == 34675 ? h.icc_bytes : h.tiff_tag_bytes) += bytes;
    }
}

// Two and a half decoded chunks (a row of tiles and the next one filling in the cache that
// reorders them, or a strip and its raw bytes), measured on a 28672² TIFF of 4096² tiles: 904 MB
// for rows of 352 MB. Then each chunk's place in the file, the tags, and the colour profile, also
// copied into the image's metadata and the output.
uint64_t tiff_decoder_memory(const SourceHeader& h) {
    return plus(plus(times(h.tiff_chunk_bytes, 5) / 2, times(h.tiff_chunks, 16)),
                plus(times(h.tiff_tag_bytes, 2), times(h.icc_bytes, 3)));
}

VImage load_tiff(const OpenedSource& file, int) {
    return VImage::tiffload_source(source_of(file), load_options());
}

// As decoded: the encoder converts what it must.
VImage prepare_as_is(const Picture& picture, const Background&) {
    return picture.image;
}

// A chosen resolution is written per inch, as it was given, rather than in the encoder's default
// unit, centimetres, where 300 dpi reads back as 299.99.
vips::VOption* tiff_options(const VImage& image) {
    return chosen_dpi(image) > 0 ? VImage::option()->set("resunit", VIPS_FOREIGN_TIFF_RESUNIT_INCH)
                                 : nullptr;
}

void save_tiff(const VImage& image, const OutputFile& file, int) {
    image.tiffsave_target(file.target, tiff_options(image));
}

Bytes save_tiff_to_memory(const VImage& image, int) {
    return take_blob(image.tiffsave_buffer(tiff_options(image)));
}

// The encoder writes up to libvips' bound on every image, 10,000,000 pixels a side, but libvips'
// TIFF decoder refuses a side of that bound itself ("width/height out of range"): measured here,
// 9,999,999x1 pixels read back and 10,000,000x1 did not.
int tiff_largest_side() {
    return VIPS_MAX_COORD - 1;
}

std::unique_ptr<Exiv2::Image> tiff_metadata_reader(std::unique_ptr<Exiv2::BasicIo> io) {
    return std::make_unique<Exiv2::TiffImage>(handed_over(std::move(io)), false);
}

}  // namespace

ImageFormat tiff_format() {
    return {.name = "tiff",
            .title = "TIFF",
            .extensions = {".tiff"},
            .signature = is_tiff,
            .traits = tiff_traits,
            .read_header = read_tiff_header,
            .decoder_memory = tiff_decoder_memory,
            .loader = "VipsForeignLoadTiff",
            .load = load_tiff,
            .prepare = prepare_as_is,
            .save = save_tiff,
            .save_to_memory = save_tiff_to_memory,
            .file_bytes_per_pixel = 4,
            .largest_side = tiff_largest_side,
            .metadata_reader = tiff_metadata_reader};
}

}  // namespace tolvane
