#include "resize_plan.h"

#include "core/rendering/canvas.h"
#include "core/rendering/resampling.h"

namespace tolvane {
namespace {

Size swapped(Size s) {
    return {s.height, s.width};
}

}  // namespace

ResizePlan plan_for(const ResizeSettings& resize, Size upright) {
    switch (resize.mode) {
        case ResizeMode::percent: {
            const int percent = resize.percent.get();
            if (percent > 100 && resize.no_enlarge)
                return {};
            return {percent_size(upright, percent), std::nullopt};
        }
        case ResizeMode::fit: {
            const int max_width = resize.max_width.get();
            const int max_height = resize.max_height.get();
            return {fit_size(upright, max_width, max_height), std::nullopt};
        }
        case ResizeMode::pad: {
            const int width = resize.exact_width.get();
            const int height = resize.exact_height.get();
            return {padded_size(upright, width, height, resize.no_enlarge), Size{width, height}};
        }
        case ResizeMode::none:
            break;
    }
    return {};
}

ResizeSteps resize_steps(const ResizeSettings& resize, Size stored, int orientation,
                         bool shrinks_on_load) {
    ResizeSteps steps;
    steps.turned = orientation >= 5;
    steps.upright = steps.turned ? swapped(stored) : stored;
    steps.plan = plan_for(resize, steps.upright);
    if (steps.plan.resample_to) {
        if (shrinks_on_load)
            steps.shrink = jpeg_shrink_for(steps.upright, *steps.plan.resample_to);
        steps.stored_resample_to =
            steps.turned ? swapped(*steps.plan.resample_to) : *steps.plan.resample_to;
    }
    return steps;
}

}  // namespace tolvane
