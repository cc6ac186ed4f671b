/*
 * Sets the four locale variables row by row and checks which value user_locale_name returns. The
 * rows fix the order LC_ALL, LC_CTYPE, LANG, LANGUAGE, with an empty value passed over like an
 * absent one.
 */
#include "platform/locale_name.h"

#include <gtest/gtest.h>

#include <optional>

#include "test_support.h"

namespace tolvane::platform {
namespace {

using testing::ScopedEnv;

// The whole name comes through, not only what the language needs of it.
TEST(UserLocaleName, IsTheFirstLocaleVariableSetAndNotEmpty) {
    const struct {
        std::optional<std::string> lc_all, lc_ctype, lang, language;
        std::string expected;
    } cases[] = {
        {"de_CH.UTF-8", "fr_FR", "en_GB", "fr", "de_CH.UTF-8"},
        {"", "pt_BR.ISO-8859-1", "en_GB", {}, "pt_BR.ISO-8859-1"},
        {{}, "", "sr_RS@latin", "fr", "sr_RS@latin"},
        {{}, {}, "", "fr:en", "fr:en"},
        {{}, {}, {}, {}, ""},
        {"", "", "", "", ""},
    };
    for (const auto& c : cases) {
        // Named objects keep the row's values in place until the call below; unnamed temporaries
        // would end with their own statements.
        const ScopedEnv lc_all("LC_ALL", c.lc_all);
        const ScopedEnv lc_ctype("LC_CTYPE", c.lc_ctype);
        const ScopedEnv lang("LANG", c.lang);
        const ScopedEnv language("LANGUAGE", c.language);
        EXPECT_EQ(user_locale_name(), c.expected) << c.expected;
    }
}

}  // namespace
}  // namespace tolvane::platform
