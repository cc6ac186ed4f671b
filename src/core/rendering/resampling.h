#pragma once

#include "core/formats/picture.h"
#include "core/rendering/size_rules.h"

#include <vips/vips8>

namespace tolvane {

// The image resampled to exactly `size`: nearest neighbour for palette and bilevel pixels, Lanczos
// 3 otherwise, with alpha premultiplied so transparent edges bring no colour fringe (an alpha known
// to be opaque everywhere needs no premultiplying and is resampled as it is). A size with a
// side of 0 or less fails with the library's refusal.
vips::VImage resample(const Picture& picture, Size size);

// The reduction (1, 2, 4 or 8) a JPEG decoder may apply while decoding an image of size `from`
// that is to become `to`.
int jpeg_shrink_for(Size from, Size to);

}  // namespace tolvane
