#pragma once

#include <vips/vips8>

namespace tolvane {

// A decoded image and the traits of its source that the conversion rules depend on.
struct Picture {
    vips::VImage image;
    bool palette = false;  // palette indices: nearest-neighbour resampling, true colour on output
    bool bilevel = false;  // one bit per pixel: nearest-neighbour resampling
    // An alpha band that is fully opaque everywhere: resampled as it is, without the premultiplied
    // floating-point path transparency needs (about three times faster, within one level).
    bool opaque_alpha = false;
};

}  // namespace tolvane
