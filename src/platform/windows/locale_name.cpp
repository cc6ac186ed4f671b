#include "platform/locale_name.h"

#include <windows.h>

namespace tolvane::platform {

std::string user_locale_name() {
    wchar_t name[LOCALE_NAME_MAX_LENGTH] = {};
    if (::GetUserDefaultLocaleName(name, LOCALE_NAME_MAX_LENGTH) <= 0)
        return {};
    // Windows names are ASCII letters, digits and hyphens ("fr-FR", "sr-Latn-RS"); POSIX systems
    // join the parts with an underscore.
    std::string posix;
    for (const wchar_t* c = name; *c != L'\0'; ++c) {
        if (*c == L'-')
            posix += '_';
        else
            posix += *c < 0x80 ? static_cast<char>(*c) : '?';
    }
    return posix;
}

}  // namespace tolvane::platform
