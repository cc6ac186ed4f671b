#pragma once

// BMP files as the program writes them: a BITMAPV5HEADER declaring sRGB, rows from the bottom,
// 24-bit BI_RGB pixels, or 32-bit BI_BITFIELDS ones with an alpha mask when the image has alpha.
// Every reader takes these, and it is what ImageMagick wrote for the program before.

#include "core/formats.h"

#include <vips/vips8>

namespace tolvane {

// The largest width and height written, so that any file of them, in any shape, stays within the
// 32-bit sizes of the headers (32767 x 32767 pixels of 4 bytes and the headers: under 4 GiB).
inline constexpr int BMP_LARGEST_SIDE = 32767;

// The whole file of 8-bit RGB or RGBA pixels, computed row by row into it. Throws on pixels of
// other bands or sizes, and on a failure to compute them.
Bytes encode_bmp(const vips::VImage& image);

}  // namespace tolvane
