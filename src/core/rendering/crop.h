#pragma once

#include "core/job_settings.h"
#include "core/rendering/size_rules.h"

#include <vips/vips8>

namespace tolvane {

struct Offset {
    int left = 0;
    int top = 0;
    friend bool operator==(const Offset&, const Offset&) = default;
};

// Where a part of size `kept` lies in an image of size `image` against a side or corner anchor:
// flush with the sides it names, centred along the others (halves rounded down, as the canvas
// places an image). Attention and entropy, found only from the pixels, give the centre here.
Offset anchored_offset(Size image, Size kept, FillAnchor anchor);

// Whether the anchor is found from the pixels (attention, entropy): smartcrop reads the image
// several times over, so it must be held whole in memory first.
bool anchor_reads_pixels(FillAnchor anchor);

// The part of size `kept` cut out of the image at the anchor. For an anchor found from the pixels,
// the image must be in memory (see anchor_reads_pixels).
vips::VImage cut_at_anchor(const vips::VImage& image, Size kept, FillAnchor anchor);

}  // namespace tolvane
