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
// 8-bit sRGB, alpha kept; a palette becomes true colour with alpha. Also for AVIF and JPEG XL.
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
void save_avif(const vips::VImage& image, const std::string& path, int quality);
void save_jxl(const vips::VImage& image, const std::string& path, int quality);

// The encoders' efforts (AVIF 0 to 9, JPEG XL 3 to 9), measured on twelve large photos fitted to
// 1920x1080 at quality 85. AVIF at 0 took 1.35 times the JPEG run and made files a fifth smaller
// than at 2, which took 2.8 times, for 0.1 dB less PSNR; 3 made them another fifth smaller but
// took over 3 times, and 4 several times more. JPEG XL at 5 made the files of 7 in four fifths of
// the time, where 3 or 4 made them 16 % larger.
inline constexpr int AVIF_EFFORT = 0;
inline constexpr int JXL_EFFORT = 5;

}  // namespace tolvane::writers
