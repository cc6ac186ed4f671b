#pragma once

#include "core/job_settings.h"

#include <vips/vips8>

namespace tolvane {

// 8-bit sRGB with the same alpha as before (1 or 2 bands become 3 or 4). CMYK goes through its
// colour profile; a grey profile is dropped, since it cannot describe colour pixels.
vips::VImage to_srgb8(const vips::VImage& img);

// 8-bit sRGB with an alpha band, opaque where the image had none.
vips::VImage to_srgba8(const vips::VImage& img);

// 8-bit sRGB with any alpha composited over the colour: each channel becomes
// (background * (255 - alpha) + channel * alpha) / 255.
vips::VImage flatten_on(const vips::VImage& img, Rgb background);

// A copy that carries the colour profile and no other metadata (EXIF, XMP, IPTC, comments), so
// that no camera, place or editing data leaves with the output.
vips::VImage keep_only_colour_profile(const vips::VImage& img);

// Pixels converted to sRGB through an embedded profile, for formats that cannot carry one.
vips::VImage to_srgb_without_profile(const vips::VImage& img);

}  // namespace tolvane
