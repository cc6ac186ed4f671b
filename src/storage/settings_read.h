#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace tolvane {

// The most a file of the settings folder may hold: 1 MiB. The settings take a line, the recent
// folders a few kilobytes and a thousand presets some 40 KB, so anything larger is not ours and is
// not worth the memory; a file of this size still parses in a few milliseconds.
inline constexpr std::size_t SETTINGS_FILE_LIMIT = std::size_t{1} << 20;

// The whole content of `path`, or nothing when it is not a regular file (a folder, a pipe, a
// device, a link to one of them), is larger than `limit` or cannot be read to its end. It never
// blocks: a pipe or a device is not even opened, since opening some devices acts on them.
std::optional<std::string> read_small_file(const std::filesystem::path& path,
                                           std::size_t limit = SETTINGS_FILE_LIMIT);

// The text of a file of the settings folder: read_small_file's content when it is valid UTF-8.
// Every file of the folder is read through here, and each failure gives that file's defaults, as
// a missing file does: nothing the folder holds can stop the program or take its memory.
std::optional<std::string> read_settings_file(const std::filesystem::path& path,
                                              std::size_t limit = SETTINGS_FILE_LIMIT);

}  // namespace tolvane
