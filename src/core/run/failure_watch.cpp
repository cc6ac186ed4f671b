#include "failure_watch.h"

namespace tolvane {
namespace {

using Flag = std::shared_ptr<std::atomic<bool>>;

// The pixels of the input, by reference to its own region, as libvips' copy does; a failure to
// get them is recorded before it goes on down the pipeline.
int pass_through(VipsRegion* out, void* sequence, void*, void* flag, gboolean*) {
    auto* in = static_cast<VipsRegion*>(sequence);
    const VipsRect* area = &out->valid;
    if (vips_region_prepare(in, area) != 0) {
        static_cast<Flag*>(flag)->get()->store(true);
        return -1;
    }
    return vips_region_region(out, in, area, area->left, area->top);
}

}  // namespace

FailureWatch::FailureWatch() : failed_(std::make_shared<std::atomic<bool>>(false)) {}

vips::VImage FailureWatch::watched(const vips::VImage& image) const {
    VipsImage* in = image.get_image();
    VipsImage* out = vips_image_new();
    auto* flag = new Flag(failed_);
    // The flag and the input live as long as the image that reads them.
    g_object_set_data_full(G_OBJECT(out), "tolvane-failure-watch", flag,
                           [](gpointer data) { delete static_cast<Flag*>(data); });
    g_object_ref(in);
    vips_object_local(out, in);
    if (vips_image_pipelinev(out, VIPS_DEMAND_STYLE_THINSTRIP, in, nullptr) != 0 ||
        vips_image_generate(out, vips_start_one, pass_through, vips_stop_one, in, flag) != 0) {
        g_object_unref(out);
        throw vips::VError();
    }
    return vips::VImage(out);
}

}  // namespace tolvane
