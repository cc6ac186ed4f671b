#include "size_rules.h"

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <limits>

namespace tolvane {
namespace {

int at_least_one(double value) {
    if (!(value >= 1.0))
        return 1;
    return value >= std::numeric_limits<int>::max() ? std::numeric_limits<int>::max()
                                                    : static_cast<int>(value);
}

int clamped_to_int(int64_t value) {
    return static_cast<int>(std::min<int64_t>(value, std::numeric_limits<int>::max()));
}

// The side length, between floor and ceil of the exact proportional length, whose aspect ratio
// bound / candidate is closest to source_bound / source_other.
int closest_proportional(int64_t bound, int64_t source_bound, int64_t source_other) {
    // exact = bound * source_other / source_bound
    const int64_t low = std::max<int64_t>(1, bound * source_other / source_bound);
    const int64_t high = low + 1;
    if (low * source_bound == bound * source_other)
        return clamped_to_int(low);
    // Compare |bound/c - source_bound/source_other| for both candidates, multiplied out:
    // |bound*source_other - source_bound*c| / c.
    const auto error = [&](int64_t c) {
        return std::llabs(bound * source_other - source_bound * c);
    };
    // error(low)/low <= error(high)/high  <=>  error(low)*high <= error(high)*low
    return clamped_to_int(error(low) * high <= error(high) * low ? low : high);
}

}  // namespace

Size percent_size(Size source, int percent) {
    const double p = percent / 100.0;
    return {at_least_one(std::trunc(source.width * p)),
            at_least_one(std::trunc(source.height * p))};
}

std::optional<Size> fit_size(Size source, int max_width, int max_height) {
    if (source.width <= max_width && source.height <= max_height)
        return std::nullopt;
    const int64_t w = source.width;
    const int64_t h = source.height;
    // The width binds when max_width / w <= max_height / h. A limit of zero or less is kept as it
    // is, so the image library refuses it and the file fails.
    if (int64_t{max_width} * h <= int64_t{max_height} * w) {
        return Size{max_width, max_width > 0 ? closest_proportional(max_width, w, h) : 1};
    }
    return Size{max_height > 0 ? closest_proportional(max_height, h, w) : 1, max_height};
}

Size pad_inner_size(Size source, int target_width, int target_height) {
    const double ratio = std::min(static_cast<double>(target_width) / source.width,
                                  static_cast<double>(target_height) / source.height);
    // nearbyint follows the current rounding mode, which is to-nearest-even unless someone changed
    // it.
    const int saved = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const Size size{at_least_one(std::nearbyint(source.width * ratio)),
                    at_least_one(std::nearbyint(source.height * ratio))};
    std::fesetround(saved);
    return size;
}

Size cover_size(Size source, int target_width, int target_height) {
    if (target_width < 1 || target_height < 1)
        return {target_width, target_height};
    const int64_t w = source.width;
    const int64_t h = source.height;
    // The width binds when target_width / w >= target_height / h; the closest proportional
    // height may then still fall a pixel short of its target, and is raised to it.
    if (int64_t{target_width} * h >= int64_t{target_height} * w)
        return {target_width, std::max(target_height, closest_proportional(target_width, w, h))};
    return {std::max(target_width, closest_proportional(target_height, h, w)), target_height};
}

}  // namespace tolvane
