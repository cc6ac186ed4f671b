/*
 * Picks the sRGB conversion for a picture; the background goes unused, so nothing is flattened
 * onto it here.
 */
#include "preparation.h"

#include "core/formats/pixel_formats.h"

namespace tolvane {

vips::VImage prepare_true_colour(const Picture& picture, const Background&) {
    return picture.palette ? to_srgba8(picture.image) : to_srgb8(picture.image);
}

vips::VImage prepare_without_profile(const Picture& picture, const Background&) {
    return to_srgb_without_profile(picture.image);
}

}  // namespace tolvane
