#pragma once

#include "core/formats.h"
#include "core/formats/opened_source.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tolvane {

// What of a source's metadata the metadata library may parse. Its parse costs memory per entry
// (each EXIF value copied on its own, however many entries share it) and time beyond linear in
// XMP properties and IPTC datasets, so every block is measured before it sees one.
inline constexpr uint64_t MAX_EXIF_BYTES = 64 * 1024;  // what one JPEG segment can hold
inline constexpr uint64_t MAX_XMP_BYTES = 1024 * 1024;
inline constexpr uint64_t MAX_IPTC_BYTES = 256 * 1024;
// The colour profile and the editor's resources of a TIFF, parsed along with its EXIF.
inline constexpr uint64_t MAX_TIFF_EXTRA_BYTES = 16 * 1024 * 1024;
// The tables of where a TIFF's strips or tiles lie: the library holds each number, though it
// keeps none of the pixels.
inline constexpr uint64_t MAX_TIFF_LAYOUT_BYTES = 4 * 1024 * 1024;
inline constexpr uint64_t MAX_EXIF_ENTRIES = 4096;
inline constexpr uint64_t MAX_XMP_NODES = 4096;
inline constexpr uint64_t MAX_IPTC_DATASETS = 4096;

// A stretch of a source file.
struct FileBlock {
    uint64_t offset = 0;
    uint64_t size = 0;
};

struct MetadataCopy {
    // The source's metadata blocks in a small file of its format, with only what the format's
    // reader needs around them; empty when there is none.
    std::string bytes;
    // A TIFF's metadata lies in its own directories, which the library reads at their places in
    // the file: these are the blocks it will read there, each measured.
    bool whole_file = false;
    std::vector<FileBlock> blocks;
    // Stretches the library must read as zeros though a block above holds them: the link from a
    // TIFF's first page to its other pages, which are not metadata and are not measured.
    std::vector<FileBlock> cleared;
};

// Gathers the metadata of a source whose format (its row: JPEG, PNG, WebP or TIFF) was identified
// and whose header was checked. Throws std::runtime_error, saying which, when a block goes beyond
// the limits above.
MetadataCopy metadata_copy(const OpenedSource& file, const ImageFormat& format);

}  // namespace tolvane
