#pragma once

#include "core/formats/picture.h"
#include "core/rendering/size_rules.h"

#include <vips/vips8>

namespace tolvane {

// Whether a large reduction starts with a box shrink by an integer factor, as libvips does by
// default (half the reduction, rounded down), or, for 8-bit pixels resampled as they are, with
// Lanczos alone up to a reduction of 8. From an image held in memory, the box shrink by 2 or 3 of
// libvips 8.14 cost about twice the Lanczos it spares (a 6000x4000 photo to 1080x720: 0.12 s
// against 0.055 s of CPU), while past 8, or in floating point (premultiplied alpha), its Lanczos
// has no vector path and is the slower by far.
enum class BoxShrink { library, past_8 };

// The image resampled to exactly `size`: nearest neighbour for palette and bilevel pixels, Lanczos
// 3 otherwise, with alpha premultiplied so transparent edges bring no colour fringe (an alpha known
// to be opaque everywhere needs no premultiplying and is resampled as it is). A size with a
// side of 0 or less fails with the library's refusal.
vips::VImage resample(const Picture& picture, Size size, BoxShrink box = BoxShrink::library);

// The reduction (1, 2, 4 or 8) a JPEG decoder may apply while decoding an image of size `from`
// that is to become `to`.
int jpeg_shrink_for(Size from, Size to);

}  // namespace tolvane
