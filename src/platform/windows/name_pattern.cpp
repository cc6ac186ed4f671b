#include "platform/windows/name_pattern.h"

#include <windows.h>

namespace tolvane::platform {

namespace {

bool same_letter(wchar_t a, wchar_t b) {
    return a == b || ::CompareStringOrdinal(&a, 1, &b, 1, TRUE) == CSTR_EQUAL;
}

// The UTF-16 units of the character at `at`: two for a surrogate pair.
size_t character_at(std::wstring_view text, size_t at) {
    const bool pair =
        at + 1 < text.size() && IS_HIGH_SURROGATE(text[at]) && IS_LOW_SURROGATE(text[at + 1]);
    return pair ? 2 : 1;
}

}  // namespace

bool name_matches(std::wstring_view name, std::wstring_view pattern) {
    // One pass with a way back to the last star: on a mismatch the star takes one more
    // character, which keeps the work within name length times pattern length.
    size_t n = 0, p = 0;
    size_t star = std::wstring_view::npos, resume = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == L'*') {
            star = ++p;
            resume = n;
        } else if (p < pattern.size() && pattern[p] == L'?') {
            n += character_at(name, n);
            ++p;
        } else if (p < pattern.size() && same_letter(pattern[p], name[n])) {
            ++n;
            ++p;
        } else if (star != std::wstring_view::npos) {
            resume += character_at(name, resume);
            n = resume;
            p = star;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == L'*')
        ++p;
    return p == pattern.size();
}

}  // namespace tolvane::platform
