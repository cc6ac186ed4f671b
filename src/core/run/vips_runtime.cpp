#include "vips_runtime.h"

#include "core/failure.h"
#include "core/formats.h"
#include "core/writing/output_placement.h"
#include "platform/heap_tuning.h"
#include "platform/vector_code_turns.h"

#include <vips/vips.h>
// After vips.h, which it needs.
#include <vips/vector.h>

#include <cstring>
#include <mutex>
#include <stdexcept>

namespace tolvane {
namespace {

int g_default_threads = 0;

// Every file builds a fresh pipeline whose buffers are up to a few megabytes each. By default
// glibc maps such blocks from the system one by one and returns them on free, so each file paid
// again for zeroed pages (a fifth of a single lane's time on large photos). Blocks up to 4 MiB now
// stay in the heap for the next file; larger ones are still mapped apart, since keeping those
// raised the peak memory of two lanes of large transparent PNGs by a quarter for no gain.
// release_spare_memory() hands the kept blocks back when a run ends.
void keep_pipeline_buffers_between_files() {
    platform::keep_freed_blocks(4 * 1024 * 1024, 32 * 1024 * 1024);
}

// libvips warns on standard error, from its worker threads, about damage it works around (several
// lines per damaged file). A damaged file that fails already has its error line, and one that
// converts needs no words, so the warnings are dropped rather than left to pile up under the
// progress lines.
void drop_warning(const gchar*, GLogLevelFlags, const gchar*, gpointer) {}

// A size of 0 or less handed to an operation is refused twice: the operation fails with its own
// message, which becomes the file's failure, and GObject first prints a warning of its own on
// stderr. The warning says nothing more, so it is dropped; GObject's other warnings still show.
void drop_out_of_range_warnings(const gchar* domain, GLogLevelFlags level, const gchar* message,
                                gpointer) {
    if (message && std::strstr(message, "out of range for property"))
        return;
    g_log_default_handler(domain, level, message, nullptr);
}

}  // namespace

void ensure_vips_started() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (VIPS_INIT("tolvane") != 0) {
            throw library_failure(FailureKind::cannot_start_library, vips_error_buffer());
        }
        keep_pipeline_buffers_between_files();
        // Before any pipeline is built, so that lanes build and release theirs side by side;
        // where orc's calls cannot take turns, the resamplers go without it (slower, and their
        // rounding differs by a level here and there).
        if (platform::take_turns_compiling_vector_code() == platform::VectorCode::unguarded)
            vips_vector_set_enabled(FALSE);
        g_log_set_handler("VIPS",
                          static_cast<GLogLevelFlags>(G_LOG_LEVEL_WARNING | G_LOG_LEVEL_MESSAGE |
                                                      G_LOG_LEVEL_INFO | G_LOG_LEVEL_DEBUG),
                          drop_warning, nullptr);
        g_log_set_handler("GLib-GObject", G_LOG_LEVEL_WARNING, drop_out_of_range_warnings, nullptr);
        vips_cache_set_max(0);
        vips_cache_set_max_mem(0);
        vips_cache_set_max_files(0);
        // Content is identified before any decoder runs; blocking the rest as well means a file
        // can never reach a decoder for a format we do not take.
        vips_operation_block_set("VipsForeignLoad", TRUE);
        for (const ImageFormat& format : image_formats()) {
            if (format.loader)
                vips_operation_block_set(format.loader, FALSE);
        }
        g_default_threads = vips_concurrency_get();
        // Read before any lane writes: reading the mask means setting it for a moment.
        process_umask();
    });
}

void set_threads_per_image(int threads) {
    ensure_vips_started();
    vips_concurrency_set(threads > 0 ? threads : g_default_threads);
}

void release_spare_memory() {
    platform::return_free_heap();
}

void clear_vips_errors() {
    vips_error_clear();
}

}  // namespace tolvane
