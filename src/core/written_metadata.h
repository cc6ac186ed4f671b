#pragma once

#include <string>

namespace tolvane {

// Removes the EXIF block from a JPEG or WebP file just written, leaving the pixels and the colour
// profile as they are. libvips 8.14 writes such a block of its own into every JPEG and WebP
// (orientation, resolution, pixel size, an "uncalibrated" colour space) unless told to strip
// everything, which drops the colour profile too. Throws std::runtime_error when the file
// cannot be rewritten.
void remove_exif_block(const std::string& path);

}  // namespace tolvane
