#pragma once

#include <filesystem>
#include <string_view>

namespace tolvane {

// Replaces `target` with `content` so that a crash at any moment leaves either the previous file or
// the new one, never a half-written file: the folder is created with its parents, the content goes
// into a temporary file beside the target, is flushed to the disk and then renamed over it.
// On failure nothing is left behind and std::runtime_error carries the system's message.
void write_file_atomically(const std::filesystem::path& target, std::string_view content);

}  // namespace tolvane
