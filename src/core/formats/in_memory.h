#pragma once

// Encodings into memory, as the formats that take a quality offer them.

#include "core/formats.h"

#include <vips/vips8>

namespace tolvane {

// The bytes of an encoder's output blob, which is released.
Bytes take_blob(VipsBlob* blob);

}  // namespace tolvane
