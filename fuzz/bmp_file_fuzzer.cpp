// The BMP decoder on any bytes: the header reader either refuses the file or describes pixels that
// lie within it, the walk over run-length codes ends, and a file the header reader and that walk
// take as whole decodes whole, at the size the header declares.

#include "core/failure.h"
#include "core/formats/bmp_layout.h"
#include "core/formats/bmp_loader.h"
#include "core/formats/bmp_pixels.h"
#include "fuzz_support.h"

#include <vips/vips8>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

using tolvane::Bytes;
using tolvane::fuzz::require;
namespace bmp = tolvane::bmp;

// Larger images are the pixel limit's and the memory budget's to refuse, before any decoder.
constexpr uint64_t MAX_PIXELS = uint64_t(1) << 20;

bool started() {
    if (VIPS_INIT("fuzz_bmp_file") != 0)
        return false;
    vips_concurrency_set(1);
    vips_cache_set_max(0);
    tolvane::register_bmp_loader();
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = started();
    require(ready, "libvips starts");
    const Bytes file(data, data + size);
    const tolvane::ReadAt read = [&](uint64_t offset, size_t n) {
        if (offset >= file.size())
            return Bytes{};
        const size_t end = size_t(std::min<uint64_t>(file.size(), offset + n));
        return Bytes(file.begin() + ptrdiff_t(offset), file.begin() + ptrdiff_t(end));
    };
    bmp::Layout layout;
    try {
        layout = bmp::parse(read(0, bmp::HEADER_BYTES), file.size());
    } catch (const tolvane::FailureError&) {
        return 0;
    }
    require(layout.width > 0 && layout.height > 0, "a layout has pixels");
    require(layout.data_at <= file.size(), "the pixels start within the file");
    require(layout.rle() || layout.data_at + layout.pixel_bytes() <= file.size(),
            "uncompressed pixels lie within the file");
    if (layout.width * layout.height > MAX_PIXELS)
        return 0;
    const bool whole = !layout.rle() ||
                       bmp::walk_runs(layout, read, file.size(), nullptr) == bmp::RunsEnd::complete;

    vips_error_clear();
    try {
        const vips::VImage image =
            tolvane::load_bmp_from(vips::VSource::new_from_memory(data, size),
                                   vips::VImage::option()
                                       ->set("access", VIPS_ACCESS_SEQUENTIAL)
                                       ->set("fail_on", VIPS_FAIL_ON_TRUNCATED));
        require(
            uint64_t(image.width()) == layout.width && uint64_t(image.height()) == layout.height,
            "the decoded size is the declared one");
        size_t length = 0;
        void* pixels = image.write_to_memory(&length);
        g_free(pixels);
        require(length == layout.width * layout.height * size_t(image.bands()),
                "every pixel is decoded");
    } catch (const vips::VError&) {
        require(!whole, "a whole file decodes");
    }
    vips_error_clear();
    return 0;
}
