#include "platform/command_line.h"

#include "platform/windows/wide_text.h"

#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

namespace tolvane::platform {

std::vector<std::string> command_arguments(int, char**) {
    int count = 0;
    wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (wide == nullptr)
        return {};
    std::vector<std::string> arguments;
    for (int i = 1; i < count; ++i)
        arguments.push_back(from_wide(wide[i]));
    ::LocalFree(wide);
    return arguments;
}

}  // namespace tolvane::platform
