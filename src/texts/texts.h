#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace tolvane {

// Language code ("fr" or "en") -> text key -> text. Both languages hold the same keys.
using TextTable =
    std::map<std::string, std::map<std::string, std::string, std::less<>>, std::less<>>;

extern const TextTable TR;

// Placeholder name (without braces) -> the value shown in its place.
using TextValues = std::map<std::string, std::string, std::less<>>;

// The language every later lookup uses. Only codes of TR are accepted; anything else throws
// std::invalid_argument and leaves the current language as it was. Starts as "en".
void set_lang(std::string_view lang);
std::string current_lang();

// The text for `key` in the current language; an unknown key throws std::out_of_range.
std::string t(std::string_view key);

// The same text with each of its placeholders "{name}" that `values` names replaced by its value.
std::string t(std::string_view key, const TextValues& values);

// Replaces the placeholders of `text` in a single pass: a value that itself holds braces is copied
// as it is, and a placeholder `values` does not name stays in place.
std::string fill_placeholders(std::string_view text, const TextValues& values);

// "fr" when the user's locale names French, else "en" (an unknown or missing locale included).
std::string detect_lang();

// The language code for a locale name such as "fr_FR.UTF-8" or "fr-CA".
std::string lang_from_locale(std::string_view locale_name);

}  // namespace tolvane
