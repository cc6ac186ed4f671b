#pragma once

#include <string>

namespace tolvane {

// Starts libvips once per process (later calls return at once): the operation cache is off, since
// every file is read once and a cached decode could outlive a source that was replaced, and only
// the decoders of the accepted formats may run.
void ensure_vips_started();

// Worker threads each image pipeline may use: 0 restores the library's default (one per core, or
// what VIPS_CONCURRENCY says). With several files converting side by side, the lanes already keep
// the cores busy and one thread per pipeline spares them the switching.
void set_threads_per_image(int threads);

// Gives memory the image pipelines kept for reuse back to the system; for the end of a run, as the
// window may then sit idle for hours.
void release_spare_memory();

// libvips keeps one error buffer for the whole process; call before and after each file so that
// no message reaches the wrong file.
void clear_vips_errors();

// Clears libvips' error buffer for as long as it lives and once more when it goes: one file's
// conversion or preview.
struct VipsErrorsCleared {
    VipsErrorsCleared() { clear_vips_errors(); }
    ~VipsErrorsCleared() { clear_vips_errors(); }
    VipsErrorsCleared(const VipsErrorsCleared&) = delete;
    VipsErrorsCleared& operator=(const VipsErrorsCleared&) = delete;
};

}  // namespace tolvane
