/*
 * Turns the mode and its numbers into a target size and, for padding, a canvas; each branch reads
 * only the settings its own mode uses, and an unrecognised mode gives an empty plan.
 */
#include "resize_plan.h"

#include "core/rendering/canvas.h"

#include <string>

namespace tolvane {

ResizePlan plan_for(const JobSettings& settings, Size upright) {
    const std::string mode = settings.mode();
    if (mode == "percent") {
        const int percent = settings.percent();
        if (percent > 100 && settings.no_enlarge())
            return {};
        return {percent_size(upright, percent), std::nullopt};
    }
    if (mode == "fit") {
        const int max_width = settings.max_width();
        const int max_height = settings.max_height();
        // fit_size returns nothing for an image already within the limits, which leaves this plan
        // empty too.
        return {fit_size(upright, max_width, max_height), std::nullopt};
    }
    if (mode == "pad") {
        const int width = settings.exact_width();
        const int height = settings.exact_height();
        return {padded_size(upright, width, height, settings.no_enlarge()), Size{width, height}};
    }
    return {};
}

}  // namespace tolvane
