// Small things a user meets: controls the screen reader names.
#include "window_fixture.h"

#include <QProgressBar>

namespace tolvane::testing {
namespace {

using WindowDetails = WindowTest;

TEST_F(WindowDetails, TheProgressBarTheLanguageListAndTheUnitListAreNamedInEitherLanguage) {
    TolvaneApp& a = open();
    const std::pair<const char*, std::pair<const char*, const char*>> names[] = {
        {"progress", {"Progression", "Progress"}},
        {"lang_cb", {"Langue", "Language"}},
        {"cb_max_size_unit", {"Unité de la taille maximale", "Unit of the maximum file size"}},
    };
    for (const char* lang : {"fr", "en"}) {
        choose_language(a, lang);
        for (const auto& [key, texts] : names) {
            EXPECT_EQ(a.w.at(key)->accessibleName(),
                      QString::fromUtf8(lang == std::string("fr") ? texts.first : texts.second))
                << lang << " " << key;
        }
    }
}

}  // namespace
}  // namespace tolvane::testing
