#include "loading.h"

#include "core/failure.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace tolvane {

vips::VOption* load_options() {
    return vips::VImage::option()
        ->set("access", VIPS_ACCESS_SEQUENTIAL)
        ->set("fail_on", VIPS_FAIL_ON_TRUNCATED);
}

vips::VSource source_of(const OpenedSource& file) {
    const int descriptor = static_cast<int>(file.handle().native());
    ::lseek(descriptor, 0, SEEK_SET);
    return vips::VSource::new_from_descriptor(descriptor);
}

VipsBlob* read_whole_file(const OpenedSource& file) {
    const size_t size = static_cast<size_t>(file.size());
    auto* data = static_cast<unsigned char*>(g_try_malloc(std::max<size_t>(size, 1)));
    if (data == nullptr)
        throw FailureError(FailureKind::no_memory_to_read);
    size_t got = 0;
    try {
        while (got < size) {
            const Bytes chunk = file.read(got, std::min<size_t>(size - got, 1 << 20));
            if (chunk.empty())
                break;
            std::memcpy(data + got, chunk.data(), chunk.size());
            got += chunk.size();
        }
    } catch (...) {
        g_free(data);
        throw;
    }
    return vips_blob_new(
        [](void* area, void*) {
            g_free(area);
            return 0;
        },
        data, got);
}

vips::VSource source_in_memory(const OpenedSource& file) {
    VipsBlob* blob = read_whole_file(file);
    VipsSource* source = vips_source_new_from_blob(blob);
    vips_area_unref(VIPS_AREA(blob));
    if (source == nullptr)
        throw vips::VError();
    return vips::VSource(source);
}

}  // namespace tolvane
