// Child processes on Windows: a handle this process made inheritable, for a child of its own
// (another lane's, a library's), reaches no other child.
#include "platform/child_process.h"

#include "platform/utf8_paths.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <string>

namespace tolvane::platform {
namespace {

std::string read_all(ChildProcess& child) {
    std::string bytes;
    char buffer[64];
    while (const size_t got = child.read(buffer, sizeof buffer))
        bytes.append(buffer, got);
    return bytes;
}

TEST(ChildProcessInheritance, AnInheritableHandleOfThisProcessStaysHere) {
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE read_end = nullptr, write_end = nullptr;
    ASSERT_TRUE(::CreatePipe(&read_end, &write_end, &inheritable, 0));
    DWORD written = 0;
    ASSERT_TRUE(::WriteFile(write_end, "secret", 6, &written, nullptr));
    const std::string number = std::to_string(reinterpret_cast<std::uintptr_t>(read_end));

    ChildProcess child = ChildProcess::start(path_from_utf8(HANDLE_PROBE), {number});
    child.close_input();
    EXPECT_EQ(read_all(child), "none");
    EXPECT_EQ(child.wait(), 0);
    ::CloseHandle(read_end);
    ::CloseHandle(write_end);
}

}  // namespace
}  // namespace tolvane::platform
