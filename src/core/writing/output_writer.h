#pragma once

#include "core/formats.h"
#include "core/formats/picture.h"
#include "core/writing/kept_metadata.h"
#include "core/writing/never_larger.h"
#include "core/writing/output_placement.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace tolvane {

// The largest size an output may have, where its format takes a quality.
struct SizeLimit {
    uint64_t bytes = 0;  // 0: no limit
    // Renders the prepared pixels into memory once, for the encodings of the search; by default
    // a copy of the writer's own. A conversion passes one that a stop reaches.
    std::function<vips::VImage(const vips::VImage& prepared)> hold = {};
};

// Prepares the pixels for the format and writes them to `path`. The
// background colour is asked for only when transparency or a palette must be flattened. The file
// appears under its name only once complete (see place_output), and only once it opens again as
// an image of the size encoded (see check_output_opens): a failed write leaves nothing behind and
// never damages a file already there; without `replace`, a name taken meanwhile is
// left alone and name_taken returned. Failures name the output, never a temporary file. Nor is a
// file placed when `stopped` answers true after the write: its pixels may be incomplete. With
// `times`, the output carries them; with `metadata`, it carries that as far as its format can.
//
// With a size limit, for a format that takes a quality, `quality` is the highest tried: the
// pixels are rendered once, encoded into memory with the metadata at qualities chosen by
// search_quality, and the encoding chosen is the file written, byte for byte. When even the
// lowest quality is too large, nothing is written and the failure says by how much. Formats
// without a quality ignore the limit.
//
// With `never_larger`, the file complete and checked is held to its source's size by that rule
// before it is placed (see apply_never_larger).
Placement write_output(const Picture& picture, const ImageFormat& format, int quality,
                       const Background& background, const std::filesystem::path& path,
                       bool replace, const std::function<bool()>& stopped = {},
                       const FileTimes* times = nullptr, const KeptMetadata* metadata = nullptr,
                       const SizeLimit* limit = nullptr, NeverLarger* never_larger = nullptr);

// The pixels as the format's encoder takes them, carrying no metadata but the colour profile.
// Throws, before any pixel is computed, when the format cannot hold an image of their size (its
// encoder refuses it, or writes what this platform's decoder cannot open).
vips::VImage prepare_output(const Picture& picture, const ImageFormat& format,
                            const Background& background);

// The file write_output writes, into memory instead, from the pixels prepare_output gave: the
// same encoder and options, the same metadata and, with a size limit, the same search and choice.
// `name` stands for the output in messages.
Bytes encode_output(const vips::VImage& prepared, const ImageFormat& format, int quality,
                    const std::string& name, const std::function<bool()>& stopped = {},
                    const KeptMetadata* metadata = nullptr, const SizeLimit* limit = nullptr);

// For tests: `damage` runs on every file write_output writes, once its encoder and metadata are
// done and before the file is checked; an empty function ends it.
void _damage_written_outputs(std::function<void(const std::string& file)> damage);

}  // namespace tolvane
