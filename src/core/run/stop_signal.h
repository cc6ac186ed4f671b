#pragma once

#include <vips/vips8>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace tolvane {

// A run's stop, shared with the conversions in progress. Raising it kills every image a
// conversion has put under watch: libvips then fails the pipeline reading that image within a
// fraction of a second, even in the middle of a very large file, and the failed write removes
// what it had begun. Where the kill is met inside one of libvips' caches, though, the library only
// warns and carries on with a black tile: a writer must check raised() before it puts a file in
// place. Raised from any thread.
class StopSignal {
  public:
    // Keeps one image under watch while it lives; an image watched after the stop is killed at
    // once. Must end before the image handle it names is dropped.
    class Watch {
      public:
        Watch(StopSignal& signal, const vips::VImage& image);
        ~Watch();
        Watch(const Watch&) = delete;
        Watch& operator=(const Watch&) = delete;

      private:
        StopSignal& signal_;
        VipsImage* image_;
    };

    void raise();
    bool raised() const { return raised_; }
    // Blocks until raised or until the time has passed; says whether it was raised.
    bool wait(std::chrono::milliseconds timeout) const;
    // Lowers it again, for the next run; only while nothing is under watch.
    void reset();

  private:
    mutable std::mutex mutex_;
    mutable std::condition_variable raised_changed_;
    std::atomic<bool> raised_{false};
    std::vector<VipsImage*> watched_;
};

}  // namespace tolvane
