/*
 * Returns the first locale variable that is set and not empty, LC_ALL foremost, else an empty
 * string.
 */
#include "platform/locale_name.h"

#include <cstdlib>

namespace tolvane::platform {

std::string user_locale_name() {
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG", "LANGUAGE"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0')
            return value;
    }
    return {};
}

}  // namespace tolvane::platform
