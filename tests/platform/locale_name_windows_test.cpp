#include "platform/locale_name.h"

#include <gtest/gtest.h>

#include <windows.h>

#include "platform/windows/wide_text.h"

namespace tolvane::platform {
namespace {

std::string user_default(LCTYPE what) {
    wchar_t text[LOCALE_NAME_MAX_LENGTH] = {};
    if (::GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, what, text, LOCALE_NAME_MAX_LENGTH) <= 0)
        return {};
    return from_wide(text);
}

// The user's default locale in the POSIX form: its language first, then its territory after an
// underscore ("fr_FR"), as the language detection reads it on every system.
TEST(UserLocaleName, IsTheUsersDefaultLocaleInThePosixForm) {
    const std::string name = user_locale_name();
    const std::string language = user_default(LOCALE_SISO639LANGNAME);
    const std::string territory = user_default(LOCALE_SISO3166CTRYNAME);
    ASSERT_FALSE(language.empty());
    EXPECT_EQ(name.rfind(language, 0), 0u) << name;
    EXPECT_EQ(name.find('-'), std::string::npos) << name;
    if (!territory.empty()) {
        EXPECT_EQ(name.size() - name.rfind("_" + territory), territory.size() + 1) << name;
    }
}

}  // namespace
}  // namespace tolvane::platform
