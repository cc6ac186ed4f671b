#pragma once

#include <optional>

namespace tolvane {

struct Size {
    int width = 0;
    int height = 0;
    friend bool operator==(const Size&, const Size&) = default;
};

// Both sides scaled by percent / 100 as a double and truncated toward zero, at least 1.
Size percent_size(Size source, int percent);

// The size that fits inside the limits keeping the aspect ratio, or nothing when the source already
// fits (never enlarges). The binding side takes exactly its limit; the other side takes the whole
// number that keeps the aspect ratio closest to the source's, the lower one on a tie, at least 1.
std::optional<Size> fit_size(Size source, int max_width, int max_height);

// The size of the image scaled to fit inside the target (enlarging if needed), halves rounded to
// even, at least 1.
Size pad_inner_size(Size source, int target_width, int target_height);

// The size of the image scaled to cover the target (enlarging if needed): the binding side takes
// exactly its target, the other the whole number that keeps the aspect ratio closest (the lower
// one on a tie) but never less than its target, so that both sides can be cut down to the target.
// A target side of 0 or less is kept as it is, for the image library to refuse; a side beyond the
// range of int is held at its largest.
Size cover_size(Size source, int target_width, int target_height);

}  // namespace tolvane
