/*
 * Makes a one-colour canvas, lays a flattened image centred on it, and works out the size that
 * image takes inside a canvas.
 */
#include "canvas.h"

#include "core/formats/pixel_formats.h"

namespace tolvane {
namespace {

int half_rounded_down(int n) {
    // Division truncates toward zero, so negative values are shifted first: 3 gives 1 and -3 gives
    // -2. Margins are negative when the image is larger than the canvas.
    return n >= 0 ? n / 2 : (n - 1) / 2;
}

}  // namespace

vips::VImage solid_canvas(int width, int height, Rgb colour) {
    return vips::VImage::black(width, height)
        .new_from_image({double(colour.r), double(colour.g), double(colour.b)})
        .copy(vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
}

vips::VImage onto_canvas(const vips::VImage& resized, Size canvas, Rgb background) {
    return solid_canvas(canvas.width, canvas.height, background)
        .insert(flatten_on(resized, background), half_rounded_down(canvas.width - resized.width()),
                half_rounded_down(canvas.height - resized.height()));
}

Size padded_size(Size image, int width, int height, bool no_enlarge) {
    if (no_enlarge && image.width <= width && image.height <= height)
        return image;
    return pad_inner_size(image, width, height);
}

}  // namespace tolvane
