#include "loading.h"

#include <unistd.h>

namespace tolvane {

vips::VOption* load_options() {
    return vips::VImage::option()
        ->set("access", VIPS_ACCESS_SEQUENTIAL)
        ->set("fail_on", VIPS_FAIL_ON_TRUNCATED);
}

vips::VSource source_of(const OpenedSource& file) {
    ::lseek(file.descriptor(), 0, SEEK_SET);
    return vips::VSource::new_from_descriptor(file.descriptor());
}

}  // namespace tolvane
