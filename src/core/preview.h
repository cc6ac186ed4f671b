#pragma once

// One file rendered and encoded exactly as a run would write it, kept in memory, for looking at
// before a run: nothing is written anywhere.

#include "core/failure.h"
#include "core/formats.h"
#include "core/image_conversion.h"
#include "core/job_settings.h"
#include "core/run/stop_signal.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace tolvane {

// Display copies are reduced to at most this many pixels on their long side; beyond that a
// screen shows nothing more, and the copies alone of a 20000x20000 output would take 3 GB.
inline constexpr int PREVIEW_DISPLAY_LIMIT = 4096;

// 8-bit pixels, row after row, `bands` samples a pixel: 3 (RGB) for opaque images, 4 (RGBA) where
// the output keeps transparency. Empty when there is nothing to show.
struct DisplayPixels {
    int width = 0;
    int height = 0;
    int bands = 0;
    std::vector<unsigned char> pixels;  // width * height * bands

    bool empty() const { return pixels.empty(); }
};

struct PreviewResult {
    // Set when the run would fail this file (or the preview was stopped: FailureKind::stopped);
    // then nothing else is filled in.
    std::optional<Failure> failure;

    // The output file's bytes, those the run writes for this file with the same settings: the
    // same encoder and options, the EXIF block removed, the kept metadata, and with a largest
    // file size the quality search's choice.
    Bytes encoded;
    std::string extension;  // the output's, with its dot (".jpg")
    int width = 0;          // of the output, in pixels
    int height = 0;
    uint64_t source_bytes = 0;  // the source file's size
    int dpi = 0;                // the resolution written, in dots per inch; 0 when none is chosen

    // For display, the same size as each other: the output decoded back from `encoded`, and the
    // source as resized for it (scaled and padded, but not encoded, its transparency kept where
    // the output format flattens it), so the two compare pixel for pixel. Reduced when the output
    // is larger than PREVIEW_DISPLAY_LIMIT on its long side (`display_reduced`); the numbers above
    // always describe the real output. Left empty when asked for without display.
    DisplayPixels output;
    DisplayPixels source;
    bool display_reduced = false;

    bool ok() const { return !failure.has_value(); }
};

enum class PreviewDisplay { with_pixels, bytes_only };

// The last file's pixels as prepared for its output format, with the source's display copy, kept
// between renders so that a change of what only the encoder does (the quality, the largest file
// size) encodes again without decoding and resizing the file. Kept for one file and one set of the
// settings that change those pixels, while the file on disk stays the same (size, times, inode);
// anything else renders anew. Only pixels that were held whole for display anyway are kept, and
// only while their memory fits in the budget beside everything else: the entry holds its share
// until it is dropped or replaced. Safe to use and drop from any thread.
class PreviewCache {
  public:
    PreviewCache();
    ~PreviewCache();
    PreviewCache(const PreviewCache&) = delete;
    PreviewCache& operator=(const PreviewCache&) = delete;

    // Gives the pixels and their memory back (a render still using them keeps them until it ends).
    void drop();
    // The memory the kept pixels take; 0 when nothing is kept.
    uint64_t kept_bytes() const;
    // Renders that encoded from kept pixels, for tests and benchmarks.
    uint64_t hits() const;

    struct Entry;
    std::shared_ptr<const Entry> find(const std::string& key);
    void keep(std::shared_ptr<const Entry> entry);

  private:
    mutable std::mutex mutex_;
    std::shared_ptr<const Entry> entry_;
    uint64_t hits_ = 0;
};

// Renders the file `name` (relative to `folder`, it may lead through subfolders) by one snapshot
// of the settings, as the conversion of a run does, and encodes it into memory. Overwriting and
// existing outputs play no part: the preview shows what would be written. With a stop signal,
// raising it ends the work soon with the failure "stopped"; with limits, the file answers to the
// pixel limit and waits for its share of the memory budget like a run's file (the encoded output
// and the display copies are counted in). Never throws: every failure comes back in the result.
// Safe on any thread; libvips is started as needed. With a cache, the pixels of the last render
// are reused when they are still those of this file and settings, and kept for the next one; the
// result is the same either way.
PreviewResult render_preview(const JobSettings& settings, const std::string& folder,
                             const std::string& name, StopSignal* stop = nullptr,
                             const FileGuards* limits = nullptr,
                             PreviewDisplay display = PreviewDisplay::with_pixels,
                             PreviewCache* cache = nullptr);

}  // namespace tolvane
