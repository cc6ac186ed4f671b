/*
 * Finds where a part of a given size lies in an image and cuts it out. A side or corner anchor
 * becomes a place of 0, 1 or 2 along each axis, then an offset in pixels, then a plain extract.
 * Attention and entropy go to smartcrop instead, which picks the position itself.
 */
#include "crop.h"

namespace tolvane {
namespace {

// Along one side: 0 for the near edge, 1 for the middle, 2 for the far edge.
int along(FillAnchor anchor, bool horizontal) {
    switch (anchor) {
        case FillAnchor::north_west:
            return 0;
        case FillAnchor::north:
            return horizontal ? 1 : 0;
        case FillAnchor::north_east:
            return horizontal ? 2 : 0;
        case FillAnchor::east:
            return horizontal ? 2 : 1;
        case FillAnchor::south_east:
            return 2;
        case FillAnchor::south:
            return horizontal ? 1 : 2;
        case FillAnchor::south_west:
            return horizontal ? 0 : 2;
        case FillAnchor::west:
            return horizontal ? 0 : 1;
        case FillAnchor::centre:
        case FillAnchor::attention:
        case FillAnchor::entropy:
            break;
    }
    return 1;
}

// With 101 pixels of which 50 are kept, 51 are spare: place 0 gives 0, place 1 gives 25 and place
// 2 gives 51. A part at least as long as the image starts at 0, never at a negative offset.
int offset_along(int image, int kept, int place) {
    const int spare = image - kept;
    if (place == 0 || spare <= 0)
        return 0;
    return place == 2 ? spare : spare / 2;
}

}  // namespace

Offset anchored_offset(Size image, Size kept, FillAnchor anchor) {
    return {offset_along(image.width, kept.width, along(anchor, true)),
            offset_along(image.height, kept.height, along(anchor, false))};
}

bool anchor_reads_pixels(FillAnchor anchor) {
    return anchor == FillAnchor::attention || anchor == FillAnchor::entropy;
}

vips::VImage cut_at_anchor(const vips::VImage& image, Size kept, FillAnchor anchor) {
    if (anchor_reads_pixels(anchor)) {
        return image.smartcrop(
            kept.width, kept.height,
            vips::VImage::option()->set("interesting", anchor == FillAnchor::attention
                                                           ? VIPS_INTERESTING_ATTENTION
                                                           : VIPS_INTERESTING_ENTROPY));
    }
    const Offset at = anchored_offset({image.width(), image.height()}, kept, anchor);
    // extract_area refuses an area that leaves the image, so `kept` may not exceed it on either
    // side.
    return image.extract_area(at.left, at.top, kept.width, kept.height);
}

}  // namespace tolvane
