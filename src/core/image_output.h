#pragma once

#include "core/image_conversion.h"
#include "core/job_settings.h"
#include "core/stop_signal.h"

#include <filesystem>
#include <functional>
#include <string>

namespace tolvane {

// Prepares the pixels for the format that `extension` names and writes them to `path`. The
// background colour is asked for only when transparency or a palette must be flattened. The file
// appears under its name only once complete: a failed write leaves nothing behind and never
// damages a file already there. Nor does a write during which `stop` was raised: its pixels may
// be incomplete.
void write_output(const Picture& picture, const std::string& extension, int quality,
                  const std::function<Rgb()>& background, const std::filesystem::path& path,
                  const StopSignal* stop = nullptr);

}  // namespace tolvane
