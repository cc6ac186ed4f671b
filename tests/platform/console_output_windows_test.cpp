#include "platform/console_output.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <iostream>

#include "test_support.h"

namespace tolvane::platform {
namespace {

using testing::TempDir;

// What goes to a file or a pipe is the program's own UTF-8, whatever the console's code page;
// the C runtime's text mode ends each line the Windows way.
TEST(ConsoleOutput, WhatGoesToAFileIsTheSameUtf8) {
    const TempDir tmp;
    const auto file = tmp / "printed.txt";
    std::fflush(stdout);
    const int saved = ::_dup(1);
    const int fd = ::_wopen(file.c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_TEXT, 0600);
    ASSERT_GE(fd, 0);
    ::_dup2(fd, 1);
    ::_close(fd);
    {
        const ConsoleOutput output;
        std::cout << "\xC3\x89t\xC3\xA9 2026 \xE2\x86\x92 \xF0\x9F\x93\xB7" << std::endl;
    }
    std::fflush(stdout);
    ::_dup2(saved, 1);
    ::_close(saved);
    EXPECT_EQ(testing::read_file(file), "\xC3\x89t\xC3\xA9 2026 \xE2\x86\x92 \xF0\x9F\x93\xB7\r\n");
}

// On a console the text shows as written, a letter cut by a flush included; the code page is
// UTF-8 meanwhile, and the shell's own after.
TEST(ConsoleOutput, TheConsoleShowsTheTextAndGetsItsCodePageBack) {
    const HANDLE console = ::GetStdHandle(STD_OUTPUT_HANDLE);
    CONSOLE_SCREEN_BUFFER_INFO screen{};
    if (!::GetConsoleScreenBufferInfo(console, &screen))
        GTEST_SKIP() << "no console (output to a pipe): run the tests from a console";
    const UINT before = ::GetConsoleOutputCP();
    const UINT shells = before == CP_UTF8 ? 850 : before;
    ASSERT_TRUE(::SetConsoleOutputCP(shells));
    {
        const ConsoleOutput output;
        EXPECT_EQ(::GetConsoleOutputCP(), UINT(CP_UTF8));
        std::cout << "\r\xC3\x89t\xC3" << std::flush << "\xA9 \xE2\x86\x92" << std::flush;
        ASSERT_TRUE(::GetConsoleScreenBufferInfo(console, &screen));
        wchar_t shown[6] = {};
        DWORD read = 0;
        const COORD line_start = {0, screen.dwCursorPosition.Y};
        ASSERT_TRUE(::ReadConsoleOutputCharacterW(console, shown, 5, line_start, &read));
        EXPECT_EQ(std::wstring(shown, read), L"\u00C9t\u00E9 \u2192");
        std::cout << std::endl;
    }
    EXPECT_EQ(::GetConsoleOutputCP(), shells);
    ::SetConsoleOutputCP(before);
}

}  // namespace
}  // namespace tolvane::platform
