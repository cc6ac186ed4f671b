// WebP: read and written (lossy, alpha kept).

#include "core/formats/byte_reading.h"
#include "core/formats/exif_block.h"
#include "core/formats/in_memory.h"
#include "core/formats/loading.h"
#include "core/formats/metadata_rewrite.h"
#include "core/formats/output_file.h"
#include "core/formats/preparation.h"
#include "core/formats/resolution.h"
#include "core/formats/rows.h"
#include "core/formats/source_header.h"

#include <webp/encode.h>

namespace tolvane {
namespace {

using namespace bytes;
using vips::VImage;

bool is_webp(const Bytes& head) {
    return has(head, 0, "RIFF") && has(head, 8, "WEBP");
}

void read_webp_header(const OpenedSource& file, SourceHeader& h) {
    const Bytes b = file.read(0, 30);
    if (b.size() < 30)
        return;
    if (has(b, 12, "VP8X")) {
        h.width = le24(b, 24) + 1;
        h.height = le24(b, 27) + 1;
        h.channels = (b[20] & 0x10) || (b[20] & 0x02) ? 4 : 3;  // alpha, or animation frames
    } else if (has(b, 12, "VP8L")) {
        const uint32_t bits = le32(b, 21);
        h.width = (bits & 0x3FFF) + 1;
        h.height = (bits >> 14 & 0x3FFF) + 1;
        h.channels = bits >> 28 & 1 ? 4 : 3;
    } else if (has(b, 12, "VP8 ")) {
        h.width = le16(b, 26) & 0x3FFF;
        h.height = le16(b, 28) & 0x3FFF;
    }
    uint64_t at = 12;
    for (int step = 0; step < MAX_BLOCKS; ++step) {
        const Bytes c = file.read(at, 8);
        if (c.size() < 8)
            return;
        if (has(c, 0, "EXIF"))
            h.orientation = exif_orientation(file.reader(), at + 8);
        at += 8 + ((uint64_t(le32(c, 4)) + 1) & ~uint64_t(1));
    }
}

// The file in memory, the decoded image and the decoder's own planes: about 8 bytes a pixel
// for RGB, lossy or lossless alike.
uint64_t webp_decoder_memory(const SourceHeader& h) {
    return plus(h.file_size, times(times(h.width, h.height), uint64_t(h.channels) + 5));
}

VImage load_webp(const OpenedSource& file, int) {
    return VImage::webpload_source(source_in_memory(file), load_options());
}

vips::VOption* webp_options(int quality) {
    // Alpha at 99 keeps 248 of its 256 levels, with no visible step, and encodes about four
    // times faster at effort 6 than exact alpha.
    return VImage::option()
        ->set("Q", quality)
        ->set("lossless", false)
        ->set("effort", 6)
        ->set("alpha_q", 99);
}

std::unique_ptr<Exiv2::Image> webp_metadata_reader(std::unique_ptr<Exiv2::BasicIo> io) {
    return std::make_unique<Exiv2::WebPImage>(handed_over(std::move(io)));
}

// The encoder ignores "strip": where it cannot be told to write the colour profile alone, the
// EXIF block it writes of its own accord is taken out of the written file.
void save_webp(const VImage& image, const OutputFile& file, int quality) {
    image.webpsave_target(file.target, profile_alone(webp_options(quality)));
    if (!encoders_keep_profile_alone())
        remove_exif_block(file.path, webp_metadata_reader);
    if (const int dpi = chosen_dpi(image))
        set_exif_resolution(file.path, webp_metadata_reader, dpi);
}

Bytes save_webp_to_memory(const VImage& image, int quality) {
    Bytes file = take_blob(image.webpsave_buffer(profile_alone(webp_options(quality))));
    if (!encoders_keep_profile_alone())
        remove_exif_block(file, webp_metadata_reader);
    if (const int dpi = chosen_dpi(image))
        set_exif_resolution(file, webp_metadata_reader, dpi);
    return file;
}

// libwebp's limit on either side, which its 14-bit size fields set.
int webp_largest_side() {
    return WEBP_MAX_DIMENSION;
}

// The encoder's ARGB picture and its YUV planes.
uint64_t webp_encoder_bytes_per_pixel(int) {
    return 6;
}

}  // namespace

ImageFormat webp_format() {
    return {.name = "webp",
            .title = "WebP",
            .label = "WebP",
            .choice = 2,
            .extensions = {".webp"},
            .signature = is_webp,
            .read_header = read_webp_header,
            .decoder_memory = webp_decoder_memory,
            .loader = "VipsForeignLoadWebp",
            .load = load_webp,
            .prepare = prepare_true_colour,
            .save = save_webp,
            .takes_quality = true,
            .save_to_memory = save_webp_to_memory,
            .encoder_bytes_per_pixel = webp_encoder_bytes_per_pixel,
            .largest_side = webp_largest_side,
            .metadata_reader = webp_metadata_reader};
}

}  // namespace tolvane
