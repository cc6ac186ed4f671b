#pragma once

#include "core/formats.h"

#include <vips/vips8>

#include <string>

namespace tolvane {

// What the first bytes of a file say about it: its format, and the traits of its pixels that the
// conversion rules depend on.
struct SourceInfo : SourceTraits {
    const ImageFormat* format = nullptr;
};

class SourceFile;

// Identifies a file by its content. Throws std::runtime_error for content of any format the table
// of formats does not hold, and when the file cannot be read.
SourceInfo identify_source(const SourceFile& file);
SourceInfo identify_source(const std::string& path);

// Opens the image lazily for one sequential pass, from the file's descriptor; the pixels are
// decoded while the result is written. A truncated or damaged file fails then. shrink (1, 2, 4 or
// 8) lets a decoder that can reduce the image while decoding do so. A colour-keyed image comes
// without the alpha band the decoder makes of its key.
vips::VImage open_source(const SourceFile& file, const SourceInfo& info, int shrink = 1);
vips::VImage open_source(const std::string& path, const SourceInfo& info, int shrink = 1);

// The decoders of the table of formats.
vips::VImage load_png(const SourceFile& file, int shrink);
vips::VImage load_jpeg(const SourceFile& file, int shrink);
vips::VImage load_gif(const SourceFile& file, int shrink);
vips::VImage load_webp(const SourceFile& file, int shrink);
vips::VImage load_tiff(const SourceFile& file, int shrink);
vips::VImage load_bmp(const SourceFile& file, int shrink);

}  // namespace tolvane
