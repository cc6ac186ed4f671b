#pragma once

#include "core/job_settings.h"
#include "core/rendering/size_rules.h"

#include <optional>

namespace tolvane {

// The mode's target for the upright image: nothing for no resizing, and for "pad" also the canvas.
struct ResizePlan {
    std::optional<Size> resample_to;
    std::optional<Size> canvas;
};

// Reads the mode and the sizes it uses from the settings (a number that does not parse throws).
ResizePlan plan_for(const JobSettings& settings, Size upright);

}  // namespace tolvane
