#pragma once

#include <filesystem>

namespace tolvane::platform {

// Whether names that differ only in letter case reach one file in `folder`: on Windows, on FAT and
// exFAT anywhere, in a folder with ext4's casefold. Learnt by making a folder of a lower-case name
// there and looking for it under the upper-case one, then removing it. False when it cannot be
// made (a folder the run could not write into anyway).
bool folder_folds_case(const std::filesystem::path& folder);

}  // namespace tolvane::platform
