#pragma once

#include "platform/file_handle.h"

#include <filesystem>
#include <string>

namespace tolvane {

// A folder of the destination that mirrors a source subfolder ("2024/june"), made as needed and
// entered one folder at a time from the open destination, never through a link: a link put in
// the destination (by another program, or in a source tree that holds the destination) cannot
// take outputs elsewhere, and no path length limit applies. Lanes may make the same one at once.
class OutputFolder {
  public:
    // Throws std::runtime_error naming the folder by `relative` when it cannot be made or entered.
    OutputFolder(const std::filesystem::path& destination, const std::filesystem::path& relative);
    OutputFolder(const OutputFolder&) = delete;
    OutputFolder& operator=(const OutputFolder&) = delete;

    // A name that leads to the open folder itself (platform::path_to_open_folder: on Linux, one
    // under /proc whatever happens to the path meanwhile), or the folder's path where the system
    // gives none.
    const std::filesystem::path& path() const { return path_; }

    // The text of a message with `path()` put back as the folder's real path.
    std::string naming_folder(std::string message) const;

  private:
    platform::FileHandle folder_;
    std::filesystem::path real_;
    std::filesystem::path path_;
};

}  // namespace tolvane
