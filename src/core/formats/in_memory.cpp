/*
 * Copies an encoder's blob into a vector, then drops the reference it was handed.
 */
#include "in_memory.h"

namespace tolvane {

Bytes take_blob(VipsBlob* blob) {
    size_t length = 0;
    const auto* data = static_cast<const unsigned char*>(vips_blob_get(blob, &length));
    Bytes bytes(data, data + length);
    vips_area_unref(VIPS_AREA(blob));
    return bytes;
}

}  // namespace tolvane
