#pragma once

#include <vips/vips8>

#include <atomic>
#include <memory>

namespace tolvane {

// Notes every failure to compute a decoded image's pixels, whichever thread met it.
//
// libvips 8.14 can report success for an image its decoder failed on. Its thread pool reads its
// error flag as soon as the last piece of work has been handed out, before the thread holding that
// piece has finished it; and its threaded line cache, when the decoder fails on a line, fills the
// line with black and hands that to every other thread waiting for it. So a short file whose
// failure falls on the last piece, or on a line several threads wait for, was encoded as if whole
// (a cut 64x48 PNG in 23 runs of 30 on 15 cores, never with one libvips thread). The thread that
// met the failure always sees it, though: it passes through the stage this adds, which notes it.
class DecodeWatch {
  public:
    DecodeWatch() = default;
    DecodeWatch(const DecodeWatch&) = delete;
    DecodeWatch& operator=(const DecodeWatch&) = delete;

    // `decoded` behind a stage of ours, pixel for pixel and header for header the same image.
    vips::VImage watched(const vips::VImage& decoded) const;

    // Whether any pixels of an image watched here could not be computed (a stop that killed the
    // pipeline counts too).
    bool failed() const { return failed_->load(std::memory_order_acquire); }

  private:
    std::shared_ptr<std::atomic<bool>> failed_ = std::make_shared<std::atomic<bool>>(false);
};

}  // namespace tolvane
