#pragma once

// What every decoder of the table is opened with.

#include "core/formats/opened_source.h"

#include <vips/vips8>

namespace tolvane {

// One sequential pass, failing on a file cut short instead of filling it with grey.
vips::VOption* load_options();

// The file's descriptor as a libvips source. The library reads from its own duplicate of the
// descriptor, which shares the position; every opening (a second one reduces while decoding)
// starts again from the top.
vips::VSource source_of(const OpenedSource& file);

}  // namespace tolvane
