#include "stop_signal.h"

#include <algorithm>

namespace tolvane {

// The kill flag is checked whenever a region of the image is computed, so killing the source
// stops decoding and resampling, and killing the image handed to an encoder stops the encoder's
// reads even once the source has been read whole (a turned image is held in memory).
StopSignal::Watch::Watch(StopSignal& signal, const vips::VImage& image)
    : signal_(signal), image_(image.get_image()) {
    const std::lock_guard lock(signal_.mutex_);
    signal_.watched_.push_back(image_);
    if (signal_.raised_)
        vips_image_set_kill(image_, TRUE);
}

StopSignal::Watch::~Watch() {
    const std::lock_guard lock(signal_.mutex_);
    auto& watched = signal_.watched_;
    watched.erase(std::find(watched.begin(), watched.end(), image_));
}

void StopSignal::raise() {
    const std::lock_guard lock(mutex_);
    raised_ = true;
    for (VipsImage* image : watched_)
        vips_image_set_kill(image, TRUE);
    raised_changed_.notify_all();
}

bool StopSignal::wait(std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    return raised_changed_.wait_for(lock, timeout, [&] { return raised_.load(); });
}

void StopSignal::reset() {
    const std::lock_guard lock(mutex_);
    raised_ = false;
}

}  // namespace tolvane
