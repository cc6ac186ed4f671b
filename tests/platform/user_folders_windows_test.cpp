/*
 * Checks on Windows the same folder lookups, with values that hold letters outside ASCII and one
 * of about a thousand characters. WideEnv sets each variable in UTF-16 and restores it when its
 * scope ends, while the calls under test take the name as narrow text and return a path, compared
 * again in UTF-16. Where the right folder depends on the machine, the tests ask only that it be
 * absolute and exist.
 */
#include "platform/user_folders.h"

#include "platform/environment.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <optional>
#include <string>

namespace tolvane::platform {
namespace {

// Sets a variable as Windows holds it, in UTF-16 (the C runtime's narrow calls would lose what
// lies outside the ANSI code page), and puts it back after.
class WideEnv {
  public:
    WideEnv(const wchar_t* name, const std::optional<std::wstring>& value) : name_(name) {
        wchar_t old[32768];
        // The result is the length without the terminator when the value fits, the size needed
        // when it does not, and 0 for a variable that is not set. In that last case old_ stays
        // without a value and the destructor deletes the variable.
        const DWORD length = ::GetEnvironmentVariableW(name, old, 32768);
        if (length > 0 && length < 32768)
            old_ = std::wstring(old, length);
        set(value);
    }
    ~WideEnv() { set(old_); }
    // A copy would put the old value back a second time, perhaps over a later change.
    WideEnv(const WideEnv&) = delete;
    WideEnv& operator=(const WideEnv&) = delete;

  private:
    // A null value deletes the variable, which is how "not set" is both made and restored.
    void set(const std::optional<std::wstring>& value) const {
        ::SetEnvironmentVariableW(name_, value ? value->c_str() : nullptr);
    }
    // Only the pointer is kept, so the name must outlive the object, as a literal does.
    const wchar_t* name_;
    std::optional<std::wstring> old_;
};

TEST(EnvironmentPath, IsAVariableSetAndNotEmptyWithEveryLetter) {
    // 3 + 1000 = 1003 UTF-16 units.
    const std::wstring long_value = L"C:\\" + std::wstring(1000, L'\u00E9');
    const struct {
        std::optional<std::wstring> value;
        std::optional<std::wstring> expected;
    } cases[] = {
        {L"C:\\Users\\\u00C9lodie\\AppData\\Roaming", L"C:\\Users\\\u00C9lodie\\AppData\\Roaming"},
        {L"D:\\\u65E5\u672C \U0001F4F7", L"D:\\\u65E5\u672C \U0001F4F7"},
        {long_value, long_value},  // longer than a first guess at its size
        {L"", std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        const WideEnv variable(L"TOLVANE_TEST_FOLDER", c.value);
        const auto path = environment_path("TOLVANE_TEST_FOLDER");
        ASSERT_EQ(path.has_value(), c.expected.has_value());
        if (path) {
            EXPECT_EQ(path->wstring(), *c.expected);
        }
    }
}

TEST(HomeFolder, IsUserProfileElseTheShellsProfileFolder) {
    {
        const WideEnv profile(L"USERPROFILE", L"C:\\Users\\\u00C9lodie \u00C9t\u00E9");
        EXPECT_EQ(home_folder().wstring(), L"C:\\Users\\\u00C9lodie \u00C9t\u00E9");
    }
    // The block above has ended, so what this one saves is the real USERPROFILE and not the test's
    // value.
    const WideEnv profile(L"USERPROFILE", std::nullopt);
    const std::filesystem::path home = home_folder();
    EXPECT_TRUE(home.is_absolute()) << home;
    EXPECT_TRUE(std::filesystem::is_directory(home)) << home;
}

TEST(ApplicationSupportFolder, IsNoneBesideAppdata) {
    EXPECT_FALSE(application_support_folder().has_value());
}

TEST(ProgramFile, IsTheRunningProgram) {
    const auto program = program_file();
    ASSERT_TRUE(program.has_value());
    EXPECT_TRUE(program->is_absolute()) << *program;
    EXPECT_EQ(program->filename(), "platform_tests.exe");
    EXPECT_TRUE(std::filesystem::is_regular_file(*program)) << *program;
}

}  // namespace
}  // namespace tolvane::platform
