// The command line on Windows: the arguments as typed, read as UTF-16 and given as UTF-8, and
// the patterns of the file operands expanded by the program, since the shell leaves them.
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

class OperandNames : public ::testing::Test {
  protected:
    void SetUp() override {
        folder_ = tmp_.path() / path_from_utf8("\xC3\x89t\xC3\xA9 2026");
        std::filesystem::create_directory(folder_);
        for (const char* name :
             {"a.jpg", "b.JPG", "c.png", "photo.jpeg", ".d.jpg", "e.jpg", "\xC3\x89T\xC3\x89.jpg"})
            testing::write_file(folder_ / path_from_utf8(name), "x");
        std::filesystem::create_directory(folder_ / "f.jpg");
        ::SetFileAttributesW((folder_ / "e.jpg").c_str(), FILE_ATTRIBUTE_HIDDEN);
        prefix_ = utf8_of(folder_) + "\\";
    }

    TempDir tmp_;
    std::filesystem::path folder_;
    std::string prefix_;
};

TEST_F(OperandNames, AreWhatAPatternMatchesLetterCaseIgnored) {
    const struct {
        std::string pattern;
        std::vector<std::string> names;  // in the folder; none: the operand stays as typed
    } cases[] = {
        {"*.jpg", {"a.jpg", "b.JPG", "f.jpg", "\xC3\x89T\xC3\x89.jpg"}},
        {"*.JPG", {"a.jpg", "b.JPG", "f.jpg", "\xC3\x89T\xC3\x89.jpg"}},
        {"?.jpg", {"a.jpg", "b.JPG", "f.jpg"}},
        {"\xC3\xA9t\xC3\xA9.*", {"\xC3\x89T\xC3\x89.jpg"}},
        {"*.jpe?", {"photo.jpeg"}},
        {"*", {"a.jpg", "b.JPG", "c.png", "f.jpg", "photo.jpeg", "\xC3\x89T\xC3\x89.jpg"}},
        {".*", {".d.jpg"}},
        {"*.gif", {}},
        {"c.png", {}},
        {"[ab].jpg", {}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> expected;
        for (const std::string& name : c.names)
            expected.push_back(prefix_ + name);
        if (expected.empty())
            expected.push_back(prefix_ + c.pattern);
        EXPECT_EQ(operand_names(prefix_ + c.pattern), expected) << c.pattern;
    }
}

// The folder part stays as typed, whichever separator and in the current folder too; a pattern
// before the last part is not expanded.
TEST_F(OperandNames, KeepTheFolderPartAsTyped) {
    const std::string slashed = utf8_of(folder_.generic_u8string()) + "/";
    EXPECT_EQ(operand_names(slashed + "*.png"), std::vector<std::string>{slashed + "c.png"});
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(tmp_.path());
    EXPECT_EQ(operand_names("\xC3\x89t\xC3\xA9*"),
              std::vector<std::string>{"\xC3\x89t\xC3\xA9 2026"});
    EXPECT_EQ(operand_names("\xC3\x89t\xC3\xA9 2026\\?.png"),
              std::vector<std::string>{"\xC3\x89t\xC3\xA9 2026\\c.png"});
    EXPECT_EQ(operand_names("*\\c.png"), std::vector<std::string>{"*\\c.png"});
    std::filesystem::current_path(previous);
}

}  // namespace
}  // namespace tolvane::platform
