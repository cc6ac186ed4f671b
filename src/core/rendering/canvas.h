#pragma once

#include "core/job_settings.h"
#include "core/rendering/size_rules.h"

#include <vips/vips8>

namespace tolvane {

// A canvas of one colour, 8-bit sRGB.
vips::VImage solid_canvas(int width, int height, Rgb colour);

// The image flattened onto the background colour and centred on a canvas of that colour and size
// (halves rounded down, so an odd margin leaves its extra pixel on the right and at the bottom).
vips::VImage onto_canvas(const vips::VImage& resized, Size canvas, Rgb background);

// The image's size inside a canvas: scaled to fit, or as it is when it fits already and enlarging
// is off.
Size padded_size(Size image, int width, int height, bool no_enlarge);

}  // namespace tolvane
