#pragma once

// The pixel preparation and the encoder of each output format, for the table of formats.

#include "core/image_conversion.h"
#include "core/job_settings.h"

#include <vips/vips8>

#include <functional>
#include <string>

namespace tolvane::writers {

using Background = std::function<Rgb()>;

// Transparency and palettes flattened onto the background, everything else as 8-bit sRGB.
vips::VImage prepare_for_jpeg(const Picture& picture, const Background& background);
// 8-bit sRGB, alpha kept; a palette becomes true colour with alpha.
vips::VImage prepare_for_webp(const Picture& picture, const Background& background);
// As decoded, but a palette becomes true colour with alpha and CMYK becomes sRGB.
vips::VImage prepare_for_png(const Picture& picture, const Background& background);
// As decoded: the encoder converts what it must.
vips::VImage prepare_as_is(const Picture& picture, const Background& background);
// 8-bit sRGB through any embedded profile, for formats that cannot carry one.
vips::VImage prepare_without_profile(const Picture& picture, const Background& background);

void save_jpeg(const vips::VImage& image, const std::string& path, int quality);
void save_webp(const vips::VImage& image, const std::string& path, int quality);
void save_png(const vips::VImage& image, const std::string& path, int quality);
void save_tiff(const vips::VImage& image, const std::string& path, int quality);
void save_gif(const vips::VImage& image, const std::string& path, int quality);
void save_bmp(const vips::VImage& image, const std::string& path, int quality);

}  // namespace tolvane::writers
