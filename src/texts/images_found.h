#pragma once

#include <cstdint>
#include <string>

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

// A file size in the current language's units, powers of 1000 as file managers show them, with
// one decimal below 100 of a unit: "512 B", "2.1 GB", "340 MB" ("2,1 Go" in French).
std::string file_size_text(std::uintmax_t bytes);

}  // namespace tolvane
