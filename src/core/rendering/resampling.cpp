#include "resampling.h"

#include <algorithm>

namespace tolvane {

using vips::VImage;

VImage resample(const Picture& picture, Size size, BoxShrink box) {
    const VImage& in = picture.image;
    if (in.width() == size.width && in.height() == size.height)
        return in;
    const double hscale = double(size.width) / in.width();
    const double vscale = double(size.height) / in.height();
    const bool nearest = picture.palette || picture.bilevel;
    const bool premultiplied = !nearest && in.has_alpha() && !picture.opaque_alpha;
    constexpr double lanczos_alone = 1.0 / 8;
    const bool no_box = box == BoxShrink::past_8 && in.format() == VIPS_FORMAT_UCHAR &&
                        !premultiplied && hscale >= lanczos_alone && vscale >= lanczos_alone;
    const auto options = [&] {
        auto* chosen = VImage::option()
                           ->set("vscale", vscale)
                           ->set("kernel", nearest ? VIPS_KERNEL_NEAREST : VIPS_KERNEL_LANCZOS3);
        // A gap of 0 leaves the whole reduction to the kernel.
        return no_box ? chosen->set("gap", 0.0) : chosen;
    };
    // Premultiplied pixels are resampled in floating point: at 16 bits per sample the resampler
    // of libvips 8.14 is no faster (its vector paths are 8-bit only) and the conversions around
    // it made the whole a fifth slower.
    const VImage out =
        premultiplied ? in.premultiply().resize(hscale, options()).unpremultiply().cast(in.format())
                      : in.resize(hscale, options());
    // The resampler takes a scale of 0 and makes one pixel of it; the size itself goes to the
    // library too, which refuses sides of 0 or less, so such a size fails the file.
    return out.extract_area(0, 0, size.width, size.height);
}

// JPEG can reduce by 2, 4 or 8 while decoding, at a small cost in sharpness that Lanczos hides
// once it still has a reduction of 2 or more to do itself.
int jpeg_shrink_for(Size from, Size to) {
    const double factor = std::min(double(from.width) / to.width, double(from.height) / to.height);
    for (int shrink : {8, 4, 2}) {
        if (factor >= 2.0 * shrink)
            return shrink;
    }
    return 1;
}

}  // namespace tolvane
