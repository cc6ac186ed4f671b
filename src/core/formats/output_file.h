#pragma once

#include <vips/vips8>

#include <string>

namespace tolvane {

// The file an encoder writes: the libvips target its bytes go through, and a name of the same file
// for what is done to it once they are all there (the encoder's own EXIF block taken out). The
// writer gives a target of its own, which knows when the file system refused a write.
struct OutputFile {
    vips::VTarget target;
    std::string path;
};

}  // namespace tolvane
