/*
 * Turns a Windows error code into one line of the system's own wording, or its number when there
 * is none.
 */
#include "platform/error_text.h"

#include "platform/windows/wide_text.h"

#include <windows.h>

namespace tolvane::platform {

std::string error_text(int error) {
    wchar_t* words = nullptr;
    // The system allocates the text and puts its address in `words`; inserts such as %1 stay as
    // they are, since no arguments are passed.
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, DWORD(error), 0, reinterpret_cast<wchar_t*>(&words), 0, nullptr);
    // Printed unsigned: -1 gives "error 4294967295".
    if (length == 0 || words == nullptr)
        return "error " + std::to_string(unsigned(error));
    std::wstring text(words, length);
    ::LocalFree(words);
    // On one line and without its full stop, as the C library words its reasons.
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ' ||
                             text.back() == L'.'))
        text.pop_back();
    // Breaks inside the message remain; each CR LF becomes two spaces.
    for (wchar_t& c : text) {
        if (c == L'\r' || c == L'\n')
            c = L' ';
    }
    return from_wide(text);
}

}  // namespace tolvane::platform
