#pragma once

#include "core/formats.h"
#include "core/formats/source_header.h"
#include "core/reading/source_file.h"

#include <string>

namespace tolvane {

// What the first bytes of a file say about it: its format, and the traits of its pixels that the
// conversion rules depend on.
struct SourceInfo : SourceTraits {
    const ImageFormat* format = nullptr;
};

// Identifies a file by its content. Throws std::runtime_error for content of any format the table
// of formats does not hold, and when the file cannot be read.
SourceInfo identify_source(const SourceFile& file);
SourceInfo identify_source(const std::string& path);

// Reads the header of a file whose format `identify_source` found, by that format's own reader.
// Throws std::runtime_error when the header contradicts the file itself (a BMP shorter than the
// pixels it declares).
SourceHeader read_source_header(const SourceFile& file, const ImageFormat& format);

}  // namespace tolvane
