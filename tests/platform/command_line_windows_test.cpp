// The command line on Windows: the arguments as typed, read as UTF-16 and given as UTF-8.
#include "platform/command_line.h"

#include "platform/utf8_paths.h"
#include "platform/windows/wide_text.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <sstream>

#include "test_support.h"

namespace tolvane::platform {
namespace {

using testing::TempDir;

// Starts the probe with `arguments` (a command line's text after the program) and gives what it
// wrote down.
std::vector<std::string> probe_arguments(const std::wstring& arguments) {
    const TempDir tmp;
    const std::filesystem::path written = tmp / "arguments.txt";
    std::wstring command = L"\"" + path_from_utf8(ARGUMENTS_PROBE).wstring() + L"\" \"" +
                           written.wstring() + L"\" " + arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                          &startup, &process))
        throw std::runtime_error("cannot start the probe");
    ::WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 1;
    ::GetExitCodeProcess(process.hProcess, &status);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    if (status != 0)
        throw std::runtime_error("the probe failed");
    std::istringstream lines(testing::read_file(written));
    std::vector<std::string> received;
    for (std::string line; std::getline(lines, line);)
        received.push_back(line);
    return received;
}

// Letters outside the ANSI code page (which argv would have turned into "?") come through, and
// the command line is split as Windows programs split it.
TEST(CommandArguments, AreTheCommandLineAsTypedInUtf8) {
    const std::vector<std::string> received = probe_arguments(
        L"\"\u00C9t\u00E9 2026\" \u65E5\u672C \"\" \"two  spaces\" \"say \\\"hi\\\"\" "
        L"C:\\Photos\\ *.jpg \U0001F4F7");
    const std::vector<std::string> expected = {
        "\xC3\x89t\xC3\xA9 2026",
        "\xE6\x97\xA5\xE6\x9C\xAC",
        "",
        "two  spaces",
        "say \"hi\"",
        "C:\\Photos\\",
        "*.jpg",
        "\xF0\x9F\x93\xB7",
    };
    EXPECT_EQ(received, expected);
}

}  // namespace
}  // namespace tolvane::platform
