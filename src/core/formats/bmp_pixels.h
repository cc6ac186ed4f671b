#pragma once

// A BMP file's pixels as 8-bit RGB or RGBA, from the layout of its headers: uncompressed rows
// unpacked one at a time, run-length codes walked once over the whole image.

#include "core/formats/bmp_layout.h"

#include <cstdint>

namespace tolvane::bmp {

// The decoded image's bands: 4 when its pixels carry alpha, else 3.
int bands_of(const Layout& layout, bool alpha_set);

// Pixels left to left + count of one stored row of uncompressed pixels (row_bytes long), as
// `bands` bytes each into out. The alpha of 32-bit pixels without masks is opaque unless
// `alpha_set`.
void unpack_row(const Layout& layout, const unsigned char* row, uint64_t left, uint64_t count,
                int bands, bool alpha_set, unsigned char* out);

// Whether some pixel sets the fourth byte of 32-bit pixels without masks (Layout::alpha_when_set):
// one pass over the pixels, read through `read` a window at a time.
bool alpha_is_set(const Layout& layout, const ReadAt& read);

// Palette indices as colours: count of them into `bands` bytes each (alpha opaque).
void colour_indices(const Layout& layout, const unsigned char* indices, uint64_t count, int bands,
                    unsigned char* out);

enum class RunsEnd {
    complete,   // every row accounted for: decoded, or left at index 0 by a delta or an end code
    cut_short,  // the file ends before them
};

// Walks the run-length codes from the layout's data_at, reading the file through `read`, up to
// `file_size`. With a plane (width x height indices, top row first, zeroed by the caller), fills
// it. Runs and absolute runs past the end of a row are clipped to it, as other readers do; a
// delta or an end of line past the last row ends the image, as an end-of-bitmap code does.
RunsEnd walk_runs(const Layout& layout, const ReadAt& read, uint64_t file_size,
                  unsigned char* plane);

}  // namespace tolvane::bmp
