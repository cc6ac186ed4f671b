#pragma once

// Every output opened again before it gets its name: an encoder may finish without a word and
// leave a file that no decoder here opens (libheif writes AVIF files larger than it reads back,
// and beyond AV1's frame size a file with no image in it at all).

#include "core/formats.h"

#include <filesystem>
#include <string>

namespace tolvane {

// Opens `file`, just written in `format`, by its header alone, with the decoders the program lets
// run and the format's own output loader, and throws the failure that says why when it does not
// open, or opens at another size than width×height. `path` stands for the file in messages.
void check_output_opens(const ImageFormat& format, const std::string& file, int width, int height,
                        const std::filesystem::path& path);

}  // namespace tolvane
