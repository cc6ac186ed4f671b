/*
 * Checks how file sizes and the outcome of looking for images in a folder are worded in English
 * and French. Each test walks a table of inputs and switches the process's language before every
 * lookup, so the order of set_lang and the text call matters.
 */
#include "texts/images_found.h"
#include "texts/texts.h"

#include <gtest/gtest.h>

namespace tolvane {
namespace {

class ImagesFoundText : public ::testing::Test {
  protected:
    // GoogleTest builds a new fixture for each test, so the language in force beforehand comes
    // back even when an expectation failed.
    ~ImagesFoundText() override { set_lang(saved_); }
    std::string saved_ = current_lang();
};

TEST_F(ImagesFoundText, SizesInEachLanguagesUnitsWithTheUnitChosenAfterRounding) {
    const struct {
        std::uintmax_t bytes;
        const char* en;
        const char* fr;
    } cases[] = {
        {0, "0 B", "0 o"},
        {999, "999 B", "999 o"},
        {1000, "1.0 kB", "1,0 ko"},
        {2'149'000'000, "2.1 GB", "2,1 Go"},
        {99'940'000, "99.9 MB", "99,9 Mo"},
        {99'960'000, "100 MB", "100 Mo"},
        {340'400'000, "340 MB", "340 Mo"},
        {999'960, "1.0 MB", "1,0 Mo"},
        {5'000'000'000'000'000, "5000 TB", "5000 To"},
    };
    for (const auto& c : cases) {
        set_lang("en");
        EXPECT_EQ(file_size_text(c.bytes), c.en) << c.bytes;
        set_lang("fr");
        EXPECT_EQ(file_size_text(c.bytes), c.fr) << c.bytes;
    }
}

TEST_F(ImagesFoundText, CountsOrSaysWhyNot) {
    // An empty folder gets no size, and a single image takes the singular. The system's own
    // message for an unreadable folder stays untranslated after the French lead, whereas a denied
    // folder has wording in both languages.
    const struct {
        ImagesFound found;
        const char* en;
        const char* fr;
    } cases[] = {
        {{FolderProblem::none, "", 318, 2'100'000'000}, "318 images, 2.1 GB", "318 images, 2,1 Go"},
        {{FolderProblem::none, "", 1, 4'200'000}, "1 image, 4.2 MB", "1 image, 4,2 Mo"},
        {{FolderProblem::none, "", 0, 0}, "no image", "aucune image"},
        {{FolderProblem::missing, "", 0, 0}, "no such folder", "dossier introuvable"},
        {{FolderProblem::not_folder, "", 0, 0}, "not a folder", "ce n'est pas un dossier"},
        {{FolderProblem::denied, "", 0, 0},
         "cannot read this folder: permission denied",
         "dossier illisible : accès refusé"},
        {{FolderProblem::unreadable, "Input/output error", 0, 0},
         "cannot read this folder: Input/output error",
         "dossier illisible : Input/output error"},
    };
    for (const auto& c : cases) {
        set_lang("en");
        EXPECT_EQ(images_found_text(c.found), c.en);
        set_lang("fr");
        EXPECT_EQ(images_found_text(c.found), c.fr);
    }
}

}  // namespace
}  // namespace tolvane
