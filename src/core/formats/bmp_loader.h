#pragma once

// The BMP decoder as a libvips loader of its own, so that BMP is read the same way wherever
// libvips runs, with or without its ImageMagick bridge: "bmpload" for a file, "bmpload_buffer"
// and "bmpload_source", found by content like any other loader (`VImage::new_from_file` and the
// like), and allowed or blocked under the class name below.

#include <vips/vips8>

namespace tolvane {

// The loaders' common class, whose name the allow-list of loaders takes.
inline constexpr const char* BMP_LOADER_CLASS = "TolvaneForeignLoadBmp";

// Registers the three loaders with libvips, once; safe to call from any thread, before or after
// libvips starts.
void register_bmp_loader();

// The image of a BMP source, decoded with `options` (access, fail_on) as libvips' loaders take
// them. Uncompressed rows are read from the source as their pixels are asked for; run-length
// coded ones are walked once, into one byte of palette index per pixel.
vips::VImage load_bmp_from(const vips::VSource& source, vips::VOption* options);

}  // namespace tolvane
