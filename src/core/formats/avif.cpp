// AVIF: written only.

#include "core/formats/exif_block.h"
#include "core/formats/in_memory.h"
#include "core/formats/output_file.h"
#include "core/formats/own_output.h"
#include "core/formats/preparation.h"
#include "core/formats/rows.h"

#include <algorithm>
#include <cstdint>

namespace tolvane {
namespace {

using vips::VImage;

// The encoder's effort, 0 to 9, measured on twelve large photos fitted to 1920x1080 at quality 85:
// 0 took 1.35 times the JPEG run and made files a fifth smaller than 2, which took 2.8 times,
// for 0.1 dB less PSNR; 3 made them another fifth smaller but took over 3 times, and 4 several
// times more.
constexpr int AVIF_EFFORT = 0;

// libvips writes an EXIF block of its own making into every AVIF, present field or not, and
// Exiv2 0.27 cannot take it out again. Where the encoder cannot be told to write the colour
// profile alone (libvips 8.14), an empty block it cannot parse makes it write none, while "strip"
// would drop the colour profile as well; later versions refuse that empty block.
VImage without_exif_block(const VImage& image) {
    if (encoders_keep_profile_alone())
        return image;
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
    without_exif_block(image).heifsave_target(file.target, profile_alone(avif_options(quality)));
}

Bytes save_avif_to_memory(const VImage& image, int quality) {
    return take_blob(
        without_exif_block(image).heifsave_buffer(profile_alone(avif_options(quality))));
}

// The loader of AVIF files, buffers and sources alike, which opens nothing but our own outputs.
constexpr const char* AVIF_LOADER = "VipsForeignLoadHeif";

// AV1 codes a frame at most 65,536 pixels on a side; beyond it libheif 1.15 writes a file of about
// 200 bytes with no image in it, and says nothing.
constexpr int AV1_LARGEST_SIDE = 65536;

// Whether libheif opens an AVIF declaring side×side pixels: `file` is a small AVIF whose size
// property ('ispe': box size, name, version and flags, then width and height) starts at `ispe`.
// libheif holds that size to its limit while it reads the file's structure, before any decoding.
bool opens_declaring(Bytes file, size_t ispe, uint32_t side) {
    for (size_t at : {ispe + 12, ispe + 16}) {
        for (int i = 0; i < 4; ++i)
            file[at + i] = static_cast<unsigned char>(side >> (24 - 8 * i));
    }
    try {
        with_loader_allowed(AVIF_LOADER, [&] {
            return VImage::new_from_buffer(file.data(), file.size(), "",
                                           VImage::option()->set("access", VIPS_ACCESS_SEQUENTIAL));
        });
        return true;
    } catch (const vips::VError&) {
        return false;
    }
}

// The largest side libheif reads here. It writes larger than it reads back (Debian 12's 1.15 reads
// at most 16,384 pixels a side, and has no call that tells its limit), so the limit is measured
// once: a tiny AVIF, its declared size changed, opened at the sizes of a binary search. Square
// sizes, since a newer libheif also limits the pixel count. Where the measure cannot be made, the
// encoder's limit stands, and the check of every file written still stops what does not open.
int measured_read_side() {
    Bytes file;
    try {
        file = save_avif_to_memory(
            VImage::black(8, 8, VImage::option()->set("bands", 3)).cast(VIPS_FORMAT_UCHAR), 50);
    } catch (const vips::VError&) {
        vips_error_clear();
        return AV1_LARGEST_SIDE;
    }
    static const char name[] = "ispe";
    const size_t found =
        size_t(std::search(file.begin(), file.end(), name, name + 4) - file.begin());
    const size_t ispe = found - 4;  // where its box starts
    if (found < 4 || found + 16 > file.size() || !opens_declaring(file, ispe, 8)) {
        vips_error_clear();
        return AV1_LARGEST_SIDE;
    }
    uint32_t opens = 8, fails = AV1_LARGEST_SIDE + 1;
    while (fails - opens > 1) {
        const uint32_t side = opens + (fails - opens) / 2;
        (opens_declaring(file, ispe, side) ? opens : fails) = side;
    }
    // The refusals left their messages in the error buffer every thread shares.
    vips_error_clear();
    return int(opens);
}

// Whether the encoder takes a picture `side` pixels wide, and one as tall.
bool encodes_side(int side) {
    try {
        for (const VImage& line : {VImage::black(side, 2), VImage::black(2, side)})
            save_avif_to_memory(line.bandjoin_const({0, 0}).cast(VIPS_FORMAT_UCHAR), 50);
        return true;
    } catch (const vips::VError&) {
        return false;
    }
}

// The largest side up to `side` that the encoder takes. libvips 8.18 refuses more than 16,384
// pixels a side before encoding, where its libheif reads larger; 8.14 encodes up to AV1's limit.
// The encodings tried are two pixels thin, and a refusal costs nothing where an encoding does: the
// side is halved until one is taken, then the search goes up from there.
int measured_write_side(int side) {
    int takes = side, refuses = side + 1;
    while (takes > 8 && !encodes_side(takes)) {
        refuses = takes;
        takes /= 2;
    }
    while (refuses - takes > 1) {
        const int tried = takes + (refuses - takes) / 2;
        (encodes_side(tried) ? takes : refuses) = tried;
    }
    vips_error_clear();
    return takes;
}

int avif_largest_side() {
    static const int side = measured_write_side(measured_read_side());
    return side;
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
            .largest_side = avif_largest_side,
            .own_output_loader = AVIF_LOADER};
}

}  // namespace tolvane
