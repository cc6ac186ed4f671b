#pragma once

#include <vips/vips8>

#include <atomic>
#include <memory>

namespace tolvane {

// Tells afterwards whether computing an image's pixels ever failed. libvips decodes lazily: a
// source's pixels are read while the output is encoded, so a decoder's failure comes out of the
// encoder's call, in words that name either or neither. An image passed through a watch is the
// same image, pixel for pixel; a request for its pixels that fails is recorded by the watch, from
// whichever of libvips' threads made it, so that the stage that failed is known from the pipeline
// itself rather than guessed from a message.
class FailureWatch {
  public:
    FailureWatch();

    // `image`, its pixels and header as they are, under this watch.
    vips::VImage watched(const vips::VImage& image) const;

    // Whether a request for the pixels of an image under watch has failed.
    bool failed() const { return failed_->load(); }

  private:
    // Shared with every image under watch, which may outlive the watch.
    std::shared_ptr<std::atomic<bool>> failed_;
};

}  // namespace tolvane
