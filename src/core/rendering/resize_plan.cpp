/*
 * Works out the sizes of a resize from the settings and the image's dimensions alone, without
 * touching pixels. resize_steps turns the stored size upright, lets plan_for choose the sizes, and
 * turns the resampling size back to the stored axes. A size left empty in the plan means that step
 * is not called for.
 */
#include "resize_plan.h"

#include "core/rendering/canvas.h"
#include "core/rendering/resampling.h"

#include <algorithm>

namespace tolvane {
namespace {

Size swapped(Size s) {
    return {s.height, s.width};
}

ResizePlan resampled_to(std::optional<Size> size, std::optional<Size> canvas = std::nullopt) {
    ResizePlan plan;
    plan.resample_to = size;
    plan.canvas = canvas;
    return plan;
}

// "fill": the image scaled to cover the exact size and cut down to it. Never enlarging keeps an
// image that would have to grow at its own size, as "pad" does, cut where it goes beyond the size
// and centred on a canvas of that size where it falls short.
ResizePlan fill_plan(Size upright, int width, int height, bool no_enlarge, FillAnchor anchor) {
    ResizePlan plan;
    plan.anchor = anchor;
    // One short side is enough: 1000x300 has to grow to cover 800x600, although its width already
    // does.
    const bool grows = upright.width < width || upright.height < height;
    if (!no_enlarge || !grows) {
        plan.resample_to = cover_size(upright, width, height);
        if (*plan.resample_to != Size{width, height})
            plan.crop = Size{width, height};
        return plan;
    }
    // 1000x300 for 800x600 stays at its own size, is cut to 800x300 and then goes on an 800x600
    // canvas.
    plan.resample_to = upright;
    const Size kept{std::min(upright.width, width), std::min(upright.height, height)};
    if (kept != upright)
        plan.crop = kept;
    plan.canvas = Size{width, height};
    return plan;
}

}  // namespace

// The canvas comes after the crop and the crop after the resampling, so the last one present
// decides the size.
std::optional<Size> ResizePlan::written() const {
    if (canvas)
        return canvas;
    if (crop)
        return crop;
    return resample_to;
}

ResizePlan plan_for(const ResizeSettings& resize, Size upright) {
    switch (resize.mode) {
        case ResizeMode::percent: {
            const int percent = resize.percent.get();
            // The empty plan leaves the image at its own size; reductions go ahead whatever
            // no_enlarge says.
            if (percent > 100 && resize.no_enlarge)
                return {};
            return resampled_to(percent_size(upright, percent));
        }
        case ResizeMode::fit: {
            const int max_width = resize.max_width.get();
            const int max_height = resize.max_height.get();
            return resampled_to(fit_size(upright, max_width, max_height));
        }
        case ResizeMode::pad: {
            const int width = resize.exact_width.get();
            const int height = resize.exact_height.get();
            return resampled_to(padded_size(upright, width, height, resize.no_enlarge),
                                Size{width, height});
        }
        case ResizeMode::fill: {
            const int width = resize.exact_width.get();
            const int height = resize.exact_height.get();
            return fill_plan(upright, width, height, resize.no_enlarge, resize.anchor.get());
        }
        case ResizeMode::none:
            break;
    }
    return {};
}

ResizeSteps resize_steps(const ResizeSettings& resize, Size stored, int orientation,
                         bool shrinks_on_load) {
    ResizeSteps steps;
    // EXIF orientations 5 to 8 exchange width and height; 1 to 4 keep them.
    steps.turned = orientation >= 5;
    steps.upright = steps.turned ? swapped(stored) : stored;
    steps.plan = plan_for(resize, steps.upright);
    if (steps.plan.resample_to) {
        if (shrinks_on_load)
            steps.shrink = jpeg_shrink_for(steps.upright, *steps.plan.resample_to);
        // Stored 4000x3000 with orientation 6 is 3000x4000 upright; a plan for 1500x2000 becomes
        // 2000x1500 for the pixels as stored.
        steps.stored_resample_to =
            steps.turned ? swapped(*steps.plan.resample_to) : *steps.plan.resample_to;
    }
    return steps;
}

}  // namespace tolvane
