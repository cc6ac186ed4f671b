/*
 * Checks name_matches against a table of names and patterns, where the pattern must account for
 * the whole name and not just a part of it.
 */
#include "platform/windows/name_pattern.h"

#include <gtest/gtest.h>

namespace tolvane::platform {
namespace {

TEST(NamePattern, MatchesAsWindowsWildcardsDoLetterCaseIgnored) {
    const struct {
        const wchar_t* name;
        const wchar_t* pattern;
        bool matches;
    } cases[] = {
        {L"photo.jpg", L"*.jpg", true},
        {L"photo.JPG", L"*.jpg", true},
        {L"photo.jpeg", L"*.jpg", false},
        {L"photo.jpg.png", L"*.jpg", false},
        {L"a.jpg", L"?.jpg", true},
        {L"ab.jpg", L"?.jpg", false},
        {L".jpg", L"?.jpg", false},
        {L"", L"*", true},
        {L"", L"?", false},
        {L"abc", L"", false},
        {L"abcabd", L"*ab?", true},
        {L"aaaaaaaaab", L"*a*a*a*b", true},
        {L"aaaaaaaaaa", L"*a*a*a*b", false},
        {L"\u00C9T\u00C9", L"\u00E9t\u00E9", true},             // accented letters fold too
        {L"\u0418\u0432\u0430\u043D", L"\u0438\u0412*", true},  // and Cyrillic ones
        {L"stra\u00DFe", L"STRASSE", false},                    // one letter is one letter
        {L"x\U0001F4F7y", L"x?y", true},                        // ? is one character
        {L"x\U0001F4F7y", L"x??y", false},
        {L"[a].jpg", L"[a].jpg", true},  // brackets are letters
        {L"a.jpg", L"[a].jpg", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(name_matches(c.name, c.pattern), c.matches)
            << testing::PrintToString(std::wstring(c.name)) << " "
            << testing::PrintToString(std::wstring(c.pattern));
}

}  // namespace
}  // namespace tolvane::platform
