#pragma once

#include <string>

namespace tolvane::platform {

// The user's default locale, named as POSIX systems name it ("fr_FR.UTF-8", "de_CH", "C"):
// on POSIX systems the first of LC_ALL, LC_CTYPE, LANG and LANGUAGE that is set and not empty;
// on Windows the user's default locale ("fr-FR" given as "fr_FR"). Empty when there is none.
std::string user_locale_name();

}  // namespace tolvane::platform
