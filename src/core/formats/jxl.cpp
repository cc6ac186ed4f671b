// JPEG XL: written only, where libvips has the encoder (some builds of it leave it out).

#include "core/formats/in_memory.h"
#include "core/formats/output_file.h"
#include "core/formats/preparation.h"
#include "core/formats/rows.h"

namespace tolvane {
namespace {

using vips::VImage;

// The encoder's effort, 3 to 9, measured on twelve large photos fitted to 1920x1080 at quality
// 85: 5 made the files of 7 in four fifths of the time, where 3 or 4 made them 16 % larger.
constexpr int JXL_EFFORT = 5;

vips::VOption* jxl_options(int quality) {
    return VImage::option()->set("Q", quality)->set("effort", JXL_EFFORT);
}

void save_jxl(const VImage& image, const OutputFile& file, int quality) {
    image.jxlsave_target(file.target, jxl_options(quality));
}

Bytes save_jxl_to_memory(const VImage& image, int quality) {
    return take_blob(image.jxlsave_buffer(jxl_options(quality)));
}

// The whole image, which libvips gathers before encoding, and the encoder's floating-point
// planes, more of them with an alpha channel: measured as the peak of a run converting a
// 12000x9000 RGBA PNG left at its size, 6.14 GiB (59 bytes a pixel over the run's base), with
// about a tenth more as a margin. An RGB photo needs about 44.
uint64_t jxl_encoder_bytes_per_pixel(int) {
    return 66;
}

// libvips registers its savers as it starts, which may not have happened yet (the command's help);
// starting it twice is harmless, and the run's own start still makes its settings afterwards.
bool jxl_encoder_available() {
    if (VIPS_INIT("tolvane") != 0)
        return false;
    const GType saver = vips_type_find("VipsOperation", "jxlsave_target");
    if (saver == 0)
        return false;
    auto* operation = static_cast<VipsOperationClass*>(g_type_class_ref(saver));
    const bool blocked = (operation->flags & VIPS_OPERATION_BLOCKED) != 0;
    g_type_class_unref(operation);
    return !blocked;
}

}  // namespace

ImageFormat jxl_format() {
    return {.name = "jxl",
            .title = "JPEG XL",
            .label = "JPEG XL",
            .choice = 5,
            .extensions = {".jxl"},
            .source = false,
            .prepare = prepare_true_colour,
            .save = save_jxl,
            .takes_quality = true,
            .save_to_memory = save_jxl_to_memory,
            .encoder_bytes_per_pixel = jxl_encoder_bytes_per_pixel,
            .encoder_available = jxl_encoder_available,
            // No side limit of its own: 9,999,999x1 pixels were written and read back here.
            .own_output_loader = "VipsForeignLoadJxl"};
}

}  // namespace tolvane
