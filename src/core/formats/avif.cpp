// AVIF: written only.

#include "core/formats/in_memory.h"
#include "core/formats/output_file.h"
#include "core/formats/preparation.h"
#include "core/formats/rows.h"

namespace tolvane {
namespace {

using vips::VImage;

// The encoder's effort, 0 to 9, measured on twelve large photos fitted to 1920x1080 at quality 85:
// 0 took 1.35 times the JPEG run and made files a fifth smaller than 2, which took 2.8 times,
// for 0.1 dB less PSNR; 3 made them another fifth smaller but took over 3 times, and 4 several
// times more.
constexpr int AVIF_EFFORT = 0;

// libvips 8.14 writes an EXIF block of its own making into every AVIF, present field or not, and
// Exiv2 0.27 cannot take it out again; an empty block it cannot parse makes it write none, while
// "strip" would drop the colour profile as well.
VImage without_exif_block(const VImage& image) {
    VImage bare = image.copy();
    static const char empty[] = "";
    bare.set(VIPS_META_EXIF_NAME, nullptr, const_cast<char*>(empty), 0);
    return bare;
}

vips::VOption* avif_options(int quality) {
    // Eight bits, as every source here has at most: the default of twelve makes larger files
    // from the same pixels.
    return VImage::option()
        ->set("Q", quality)
        ->set("compression", VIPS_FOREIGN_HEIF_COMPRESSION_AV1)
        ->set("bitdepth", 8)
        ->set("effort", AVIF_EFFORT);
}

void save_avif(const VImage& image, const OutputFile& file, int quality) {
    without_exif_block(image).heifsave_target(file.target, avif_options(quality));
}

Bytes save_avif_to_memory(const VImage& image, int quality) {
    return take_blob(without_exif_block(image).heifsave_buffer(avif_options(quality)));
}

// libheif's copy of the pixels, its YUV planes and the AV1 encoder's frames, with an alpha plane
// encoded as a second image: measured as the peak of a run converting a 12000x9000 RGBA PNG left
// at its size, 2.43 GiB (about 23 bytes a pixel over the run's base), with about a tenth more as
// a margin. An RGB photo needs about 20.
uint64_t avif_encoder_bytes_per_pixel(int) {
    return 26;
}

}  // namespace

ImageFormat avif_format() {
    return {.name = "avif",
            .title = "AVIF",
            .label = "AVIF",
            .choice = 4,
            .extensions = {".avif"},
            .source = false,
            .prepare = prepare_true_colour,
            .save = save_avif,
            .takes_quality = true,
            .save_to_memory = save_avif_to_memory,
            .encoder_bytes_per_pixel = avif_encoder_bytes_per_pixel,
            .own_output_loader = "VipsForeignLoadHeifBuffer"};
}

}  // namespace tolvane
