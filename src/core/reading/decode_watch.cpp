/*
 * Puts a pass-through stage behind a decoded image, so that a thread asking the stage for pixels
 * prepares the decoder's region itself and sees the outcome. A failure raises the flag shared with
 * the DecodeWatch, and nothing here lowers it again.
 */
#include "decode_watch.h"

namespace tolvane {
namespace {

using Flag = std::shared_ptr<std::atomic<bool>>;

int pass_through(VipsRegion* out, void* seq, void*, void* b, gboolean*) {
    auto* in = static_cast<VipsRegion*>(seq);
    auto* failed = static_cast<std::atomic<bool>*>(b);
    const VipsRect* wanted = &out->valid;
    if (vips_region_prepare(in, wanted) != 0) {
        failed->store(true, std::memory_order_release);
        return -1;
    }
    // Points the output region at the input's pixels instead of copying them.
    return vips_region_region(out, in, wanted, wanted->left, wanted->top);
}

}  // namespace

vips::VImage DecodeWatch::watched(const vips::VImage& decoded) const {
    VipsImage* in = decoded.get_image();
    VipsImage* out = vips_image_new();
    // The stage keeps its input, and the flag it writes to, for as long as it lives.
    g_object_set_data_full(G_OBJECT(out), "tolvane-watched", g_object_ref(in), g_object_unref);
    auto* flag = new Flag(failed_);
    g_object_set_data_full(G_OBJECT(out), "tolvane-watch-flag", flag,
                           [](gpointer p) { delete static_cast<Flag*>(p); });
    if (vips_image_pipelinev(out, VIPS_DEMAND_STYLE_ANY, in, nullptr) != 0 ||
        vips_image_generate(out, vips_start_one, pass_through, vips_stop_one, in, flag->get()) !=
            0) {
        g_object_unref(out);
        throw vips::VError();
    }
    // The VImage takes over the reference from vips_image_new, so only the failure path above
    // releases it.
    return vips::VImage(out);
}

}  // namespace tolvane
