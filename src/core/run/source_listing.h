#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace tolvane {

// Source files are chosen by the endings of their lower-case names: the accepted extensions of the
// table of formats (.png .jpg .jpeg .bmp .webp .tiff .gif), as image_extension (core/formats.h)
// finds them.
bool has_image_extension(const std::string& name);

// One entry of a run: a source file, or a subfolder that could not be read.
struct ListedSource {
    // Relative to the source folder, with '/' between folders: "a.jpg", "2024/june/b.png".
    std::string name;
    // Set for a subfolder that could not be read (the system's reason): the run reports it as a
    // failed entry instead of leaving its images out unsaid.
    std::optional<std::string> unreadable;
    // The subfolder was found replaced by a link when it was entered (`unreadable` says so too).
    bool became_link = false;
    // The file's size as listed, which the listing learns without opening it (a run that keeps
    // the sources' dates must not touch them before it reads them).
    uint64_t bytes = 0;
};

// The images of `folder`, in the order the folder lists them, or with `recursive` those of every
// subfolder as well: each folder's own files first, then its subfolders one after the other.
// Links to files count when they lead to a regular file; links to folders are not followed, hidden
// folders (a name starting with '.') and the folder `skip` (the destination, wherever it lies in
// the tree) are not entered, and a folder reached twice (a bind mount) is entered once. A source
// folder that cannot be read at all sets `ec`.
std::vector<ListedSource> list_sources(const std::filesystem::path& folder, bool recursive,
                                       const std::filesystem::path& skip, std::error_code& ec);

}  // namespace tolvane
