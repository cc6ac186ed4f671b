#pragma once

// The program's own outputs opened again: for the preview's display and for the check of every
// file written. The loaders of the formats only written stay blocked for everything else (the
// libvips runtime blocks every loader but the sources'), and are let through here alone.

#include "core/formats.h"

#include <vips/vips8>

#include <functional>

namespace tolvane {

// Runs `open` with the libvips loader class `loader` and the classes below it let through, and
// blocks them again whatever happens; with a null loader, runs it as it is. Blocking is global, so
// the openings of the whole process that unblock a loader take turns. What `open` returns may go
// on computing its pixels afterwards: a loader is refused only when it is built.
vips::VImage with_loader_allowed(const char* loader, const std::function<vips::VImage()>& open);

// The same with the format's own output loader, where it has one.
inline vips::VImage open_own_output(const ImageFormat& format,
                                    const std::function<vips::VImage()>& open) {
    return with_loader_allowed(format.own_output_loader, open);
}

}  // namespace tolvane
