#pragma once

// The EXIF block, as the formats meet it: a TIFF structure inside a JPEG, PNG or WebP file, whose
// orientation the header readers need, and the block libvips writes into outputs of its own accord.

#include "core/formats.h"
#include "core/formats/metadata_rewrite.h"

#include <vips/vips8>

#include <cstdint>
#include <string>

namespace tolvane {

// 1 to 8, read from the EXIF block at `at` (with or without its "Exif\0\0" lead); 1 when the block
// tells nothing readable.
int exif_orientation(const ReadAt& read, uint64_t at);

// An orientation value as a header states it: 1 unless it is one of the eight.
int valid_orientation(uint64_t value);

// Removes the EXIF block from a JPEG or WebP file just written, leaving the pixels and the colour
// profile as they are. libvips 8.14 writes such a block of its own into every JPEG and WebP
// (orientation, resolution, pixel size, an "uncalibrated" colour space) unless told to strip
// everything, which drops the colour profile too. Throws std::runtime_error when the file
// cannot be rewritten. `reader` is the metadata reader of the file's own format.
void remove_exif_block(const std::string& path, MetadataReader reader);
// The same, on a whole file held in memory.
void remove_exif_block(Bytes& file, MetadataReader reader);

// Whether the encoders can be told to write the colour profile alone, with no metadata of their
// own making (libvips 8.15 and later: the savers' "keep" option). libvips 8.18 writes an EXIF
// block of its own into PNG outputs as well unless told so. Asked of libvips once.
bool encoders_keep_profile_alone();

// `options` telling the encoder to write the colour profile alone; as given where the encoders
// cannot be told, and the block is taken out of the written file instead.
vips::VOption* profile_alone(vips::VOption* options);

// Exiv2 sets up its XMP toolkit on first use unless told before; lanes may reach it at once.
void start_exiv2_once();

}  // namespace tolvane
