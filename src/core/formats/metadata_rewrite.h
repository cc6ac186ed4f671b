#pragma once

// The metadata library edits files here in memory only: Exiv2 0.27 ignores a short write when it
// writes a file itself, which on a full disk left a cut file behind as if all went well.

#include <exiv2/exiv2.hpp>
#include <exiv2/webpimage.hpp>

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace tolvane {

// Whether the metadata library reads and writes the format with that row name ("jpg", "png",
// "webp", "tiff"); the others carry no metadata of the source.
bool metadata_library_knows(std::string_view format);

// The metadata library's own reader for that format, on `io`: never its guess by content, which
// would hand a file to whatever parser its bytes resemble. Null for a format it does not know.
std::unique_ptr<Exiv2::Image> metadata_image(std::string_view format, std::unique_ptr<Exiv2::BasicIo> io);

// Reads the file at `path` whole into memory, lets `edit` change the metadata of that copy through
// the format's reader (answering whether it changed anything), and writes the result back over the
// file, every write and the close checked. Throws std::runtime_error when the file cannot be read
// or written whole, and lets the library's own errors through.
void rewrite_metadata(const std::string& path, std::string_view format,
                      const std::function<bool(Exiv2::Image&)>& edit);

}  // namespace tolvane
