#pragma once

// The row of each format, each defined in the format's own file, for the table in formats.cpp.

#include "core/formats.h"

namespace tolvane {

ImageFormat png_format();
ImageFormat jpeg_format();
ImageFormat bmp_format();
ImageFormat webp_format();
ImageFormat tiff_format();
ImageFormat gif_format();
ImageFormat avif_format();
ImageFormat jxl_format();

}  // namespace tolvane
