#pragma once

// The metadata library edits files here in memory only: Exiv2 0.27 ignores a short write when it
// writes a file itself, which on a full disk left a cut file behind as if all went well.

#include "core/formats.h"

#include <exiv2/exiv2.hpp>
#include <exiv2/webpimage.hpp>

#include <functional>
#include <memory>
#include <string>

namespace tolvane {

// A format's own reader in the metadata library (ImageFormat::metadata_reader); null for a format
// it does not know.
using MetadataReader = decltype(ImageFormat::metadata_reader);

// Whether the metadata library reads and writes the format (the rows with a metadata reader); the
// others carry no metadata of the source.
bool metadata_library_knows(const ImageFormat& format);

// The metadata library's own reader for that format, on `io`: never its guess by content, which
// would hand a file to whatever parser its bytes resemble. Null for a format it does not know.
std::unique_ptr<Exiv2::Image> metadata_image(const ImageFormat& format,
                                             std::unique_ptr<Exiv2::BasicIo> io);

// A stream handed to Exiv2 0.27, which takes it as the std::auto_ptr of its time.
Exiv2::BasicIo::AutoPtr handed_over(std::unique_ptr<Exiv2::BasicIo> io);

// Lets `edit` change the metadata of the whole file held in `file` through the format's reader
// (answering whether it changed anything) and replaces `file` with the result. Answers whether it
// changed; lets the library's own errors through. Nothing is done without a reader. The reader
// rather than the row, so that a row's own writer can hand its reader over.
bool edit_metadata(Bytes& file, MetadataReader reader,
                   const std::function<bool(Exiv2::Image&)>& edit);

// The same on the file at `path`: read whole into memory, edited there, and written back over the
// file, every write and the close checked. Throws std::runtime_error when the file cannot be read
// or written whole.
void rewrite_metadata(const std::string& path, MetadataReader reader,
                      const std::function<bool(Exiv2::Image&)>& edit);

}  // namespace tolvane
