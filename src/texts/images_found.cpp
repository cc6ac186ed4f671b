/*
 * Words the result of listing a source folder as one line in the current language: a problem ends
 * the matter with its own text, and only without one are the images found and their total size
 * told.
 */
#include "images_found.h"

#include "texts.h"

namespace tolvane {

std::string images_found_text(const ImagesFound& found) {
    switch (found.problem) {
        case FolderProblem::missing:
            return t("found_missing");
        case FolderProblem::not_folder:
            return t("found_not_folder");
        case FolderProblem::denied:
            return t("found_denied");
        case FolderProblem::unreadable:
            return t("found_unreadable", {{"e", found.reason}});
        case FolderProblem::none:
            break;
    }
    // None and one have texts of their own, so no plural has to word them; 318 images take the
    // last text.
    if (found.images == 0)
        return t("found_none");
    const std::string size = file_size_text(found.bytes);
    if (found.images == 1)
        return t("found_one", {{"size", size}});
    return t("found_many", {{"n", std::to_string(found.images)}, {"size", size}});
}

}  // namespace tolvane
