#pragma once

// Pixel preparations that several formats share; a format's own lives in its file.

#include "core/formats.h"
#include "core/formats/picture.h"

#include <vips/vips8>

namespace tolvane {

// 8-bit sRGB, alpha kept; a palette becomes true colour with alpha (WebP, AVIF, JPEG XL).
vips::VImage prepare_true_colour(const Picture& picture, const Background& background);
// 8-bit sRGB through any embedded profile, for formats that cannot carry one (BMP, GIF).
vips::VImage prepare_without_profile(const Picture& picture, const Background& background);

}  // namespace tolvane
