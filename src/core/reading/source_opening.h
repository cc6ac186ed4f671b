#pragma once

#include "core/reading/decode_watch.h"
#include "core/reading/identification.h"
#include "core/reading/source_file.h"

#include <vips/vips8>

#include <string>

namespace tolvane {

// Opens the image lazily for one sequential pass, from the open file, with the decoder of
// its format; the pixels are decoded while the result is written. A truncated or damaged file
// fails then. shrink (1, 2, 4 or 8) lets a decoder that can reduce the image while decoding do so.
// A colour-keyed image comes without the alpha band the decoder makes of its key. The decoder's
// output is watched by `watch`: ask it, after the pixels are computed, whether they all were.
vips::VImage open_source(const SourceFile& file, const SourceInfo& info, const DecodeWatch& watch,
                         int shrink = 1);
vips::VImage open_source(const std::string& path, const SourceInfo& info, const DecodeWatch& watch,
                         int shrink = 1);

}  // namespace tolvane
