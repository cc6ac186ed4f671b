#include "source_opening.h"

namespace tolvane {

vips::VImage open_source(const SourceFile& file, const SourceInfo& info, const DecodeWatch& watch,
                         int shrink) {
    vips::VImage img =
        watch.watched(info.format->load(file, info.format->shrinks_on_load ? shrink : 1));
    if (info.keyed && img.has_alpha())
        img = img.extract_band(0, vips::VImage::option()->set("n", img.bands() - 1));
    return img;
}

vips::VImage open_source(const std::string& path, const SourceInfo& info, const DecodeWatch& watch,
                         int shrink) {
    // The decoder reads through its own handle on the open file: the file may close here.
    return open_source(SourceFile(path), info, watch, shrink);
}

}  // namespace tolvane
