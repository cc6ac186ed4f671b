#pragma once

#include <vips/vips8>

#include <string>

namespace tolvane {

enum class SourceFormat { png, jpeg, gif, webp, tiff, bmp };

// What the first bytes of a file say about it: its format, and whether its pixels are palette
// indices or bilevel, which are resampled by nearest neighbour rather than filtered.
struct SourceInfo {
    SourceFormat format = SourceFormat::png;
    bool palette = false;
    bool bilevel = false;
};

class SourceFile;

// Identifies a file by its content. Throws std::runtime_error for content of any format other than
// PNG, JPEG, GIF, WebP, TIFF or BMP, and when the file cannot be read.
SourceInfo identify_source(const SourceFile& file);
SourceInfo identify_source(const std::string& path);

// Opens the image lazily for one sequential pass, from the file's descriptor; the pixels are
// decoded while the result is written. A truncated or damaged file fails then. jpeg_shrink (1, 2,
// 4 or 8) lets the JPEG decoder reduce the image while decoding. The file must stay open while
// the image is in use.
vips::VImage open_source(const SourceFile& file, const SourceInfo& info, int jpeg_shrink = 1);

}  // namespace tolvane
