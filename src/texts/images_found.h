#pragma once

#include <cstdint>
#include <string>

#include "texts/size_texts.h"

namespace tolvane {

// Why a source folder gave no count.
enum class FolderProblem { none, missing, not_folder, denied, unreadable };

// What listing a source folder found, as a run would list it.
struct ImagesFound {
    FolderProblem problem = FolderProblem::none;
    std::string reason;  // the system's message, for FolderProblem::unreadable
    int images = 0;
    std::uintmax_t bytes = 0;
    friend bool operator==(const ImagesFound&, const ImagesFound&) = default;
};

// The line under the source folder in the current language: "318 images, 2.1 GB", "no image", or
// why the folder cannot be listed.
std::string images_found_text(const ImagesFound& found);

}  // namespace tolvane
