#pragma once

#include "core/formats.h"

#include <cstdint>
#include <functional>
#include <optional>

namespace tolvane {

// What the metadata library takes to parse a maker note: the entries of its directories, and the
// bytes of the values and previews it copies, once per entry however many entries share them.
struct MakerNoteCost {
    uint64_t entries = 0;
    uint64_t bytes = 0;
};

// Walks a maker note as the metadata library will, before it sees it: which camera makes' notes
// it parses (by the Make of the first directory and the note's own header), where their
// directories start, in which byte order, what their offsets count from, and the directories and
// previews it follows from them. The note's value lies at `note_at` from the TIFF header at
// `tiff_start` in `read`, and takes `note_size` bytes. Every block the library will read (header,
// directories, values, previews) goes to `visit` as an offset within `read` and a size, some more
// than once; the walk reads only through `read`.
//
// Answers nothing when the library keeps the note as one opaque value.
std::optional<MakerNoteCost> maker_note_cost(
    const ReadAt& read, uint64_t tiff_start, bool little_endian, uint64_t note_at,
    uint64_t note_size, const std::function<void(uint64_t offset, uint64_t size)>& visit);

}  // namespace tolvane
