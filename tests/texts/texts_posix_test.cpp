// The language found from the locale variables, which POSIX systems read (Windows asks the system
// for the user's locale: tests/platform has that side).
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "test_support.h"
#include "texts/texts.h"

namespace tolvane {
namespace {

using testing::ScopedEnv;

// The order is LC_ALL, LC_CTYPE, LANG, then LANGUAGE. An empty value counts as unset: an empty
// LC_ALL lets a French LANG through. LANGUAGE decides only when the other three give nothing, so
// "en_US" in LANG wins over "fr" there. Case does not matter ("FR_be" is French), a lone "f" is
// not enough, and whatever is not French falls back to English.
TEST(DetectLang, FollowsTheFirstLocaleVariableThatIsSet) {
    const struct {
        std::optional<std::string> lc_all, lc_ctype, lang, language;
        const char* expected;
    } cases[] = {
        {{}, {}, "fr_FR.UTF-8", {}, "fr"},
        {{}, {}, "fr_CA", {}, "fr"},
        {{}, {}, "de_DE", {}, "en"},
        {{}, {}, "C", {}, "en"},
        {{}, {}, {}, {}, "en"},
        {{}, {}, "FR_be", {}, "fr"},
        {"de_DE.UTF-8", {}, "fr_FR.UTF-8", {}, "en"},
        {"", {}, "fr_FR.UTF-8", {}, "fr"},
        {"", "", "", "fr", "fr"},
        {{}, "fr_FR", "en_GB", {}, "fr"},
        {{}, {}, "en_US", "fr", "en"},
        {{}, {}, "f", {}, "en"},
    };
    for (const auto& c : cases) {
        // All four variables are given on each pass, even the absent ones, so that the locale of
        // the machine running the test cannot decide a case.
        const ScopedEnv lc_all("LC_ALL", c.lc_all);
        const ScopedEnv lc_ctype("LC_CTYPE", c.lc_ctype);
        const ScopedEnv lang("LANG", c.lang);
        const ScopedEnv language("LANGUAGE", c.language);
        EXPECT_EQ(detect_lang(), c.expected) << "LC_ALL=" << c.lc_all.value_or("(unset)")
                                             << " LC_CTYPE=" << c.lc_ctype.value_or("(unset)")
                                             << " LANG=" << c.lang.value_or("(unset)")
                                             << " LANGUAGE=" << c.language.value_or("(unset)");
    }
}

}  // namespace
}  // namespace tolvane
