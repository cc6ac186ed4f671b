#pragma once

#include "core/job_settings.h"
#include "core/size_rules.h"

#include <vips/vips8>

#include <stdexcept>
#include <string>

namespace tolvane {

enum class Outcome { ok, skipped };

// libvips keeps one error text for the whole process. A conversion running alone clears it before
// and after its file, so its message is its own. Conversions running side by side must leave it
// alone: a failure then throws LibraryError, whose message may hold another file's words too, and
// the caller converts that file again alone to learn its own.
enum class ErrorText { own, shared };

class LibraryError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A decoded image and the traits of its source that the conversion rules depend on.
struct Picture {
    vips::VImage image;
    bool palette = false;  // palette indices: nearest-neighbour resampling, true colour on output
    bool bilevel = false;  // one bit per pixel: nearest-neighbour resampling
};

// Converts the file `name` of the folder `src` into the folder `dst` (which exists) by the current
// settings. Returns ok or skipped; every failure throws with its message.
Outcome _process_one(const JobSettings& settings, const std::string& src, const std::string& dst,
                     const std::string& name, ErrorText error_text = ErrorText::own);

// The image scaled to fit inside target_w x target_h (enlarging if needed) and centred on a canvas
// of that exact size in the background colour; the result is opaque 8-bit sRGB.
vips::VImage _resize_with_padding(const Picture& picture, int target_w, int target_h,
                                  const JobSettings& settings);

// The image resampled to exactly `size`: nearest neighbour for palette and bilevel pixels, Lanczos
// 3 otherwise, with alpha premultiplied so transparent edges bring no colour fringe.
vips::VImage resample(const Picture& picture, Size size);

// Decodes a file whole (for tests and tools; the conversion itself streams).
Picture load_picture(const std::string& path);

}  // namespace tolvane
