#pragma once

#include "core/job_settings.h"
#include "core/rendering/size_rules.h"

#include <optional>

namespace tolvane {

// The mode's target for the upright image: nothing for no resizing, for "pad" also the canvas, and
// for "fill" the part of the resampled image kept, cut at its anchor (with never enlarging, also
// the canvas where the image falls short of the exact size).
struct ResizePlan {
    std::optional<Size> resample_to;
    std::optional<Size> canvas;
    std::optional<Size> crop;
    FillAnchor anchor = FillAnchor::centre;

    // The output's size: the canvas, the part kept or the resampled image.
    std::optional<Size> written() const;
};

// The mode and the sizes it uses (a number that did not parse throws here, where it is needed).
ResizePlan plan_for(const ResizeSettings& resize, Size upright);

// What resizing does to an image stored at `stored` with an orientation (1 to 8, as EXIF tells
// it): the same steps for the memory estimate, read from a header, as for the conversion, read
// from the decoder.
struct ResizeSteps {
    bool turned = false;  // its sides swap once upright (orientations 5 to 8)
    Size upright;
    ResizePlan plan;
    // The reduction a decoder that shrinks on load may apply (1 for none, or for a decoder that
    // cannot), and the size to resample to from there, in the stored orientation.
    int shrink = 1;
    std::optional<Size> stored_resample_to;
};
ResizeSteps resize_steps(const ResizeSettings& resize, Size stored, int orientation,
                         bool shrinks_on_load);

}  // namespace tolvane
