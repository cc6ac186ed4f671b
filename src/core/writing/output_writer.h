#pragma once

#include "core/formats.h"
#include "core/formats/picture.h"
#include "core/writing/kept_metadata.h"
#include "core/writing/output_placement.h"

#include <filesystem>
#include <functional>
#include <string>

namespace tolvane {

// Prepares the pixels for the format that `extension` names and writes them to `path`. The
// background colour is asked for only when transparency or a palette must be flattened. The file
// appears under its name only once complete (see place_output): a failed write leaves nothing
// behind and never damages a file already there; without `replace`, a name taken meanwhile is
// left alone and name_taken returned. Failures name the output, never a temporary file. Nor is a
// file placed when `stopped` answers true after the write: its pixels may be incomplete. With
// `times`, the output carries them; with `metadata`, it carries that as far as its format can.
Placement write_output(const Picture& picture, const std::string& extension, int quality,
                       const Background& background, const std::filesystem::path& path,
                       bool replace, const std::function<bool()>& stopped = {},
                       const FileTimes* times = nullptr, const KeptMetadata* metadata = nullptr);

}  // namespace tolvane
