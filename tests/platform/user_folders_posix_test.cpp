/*
 * Checks where the program looks for its folders on a POSIX system: the path in an environment
 * variable, the home folder and the file of the running program. ScopedEnv gives a variable the
 * value a case needs, and the path that comes back is compared with it in native form, byte for
 * byte. With nothing usable in HOME, the measure is the account entry from getpwuid.
 */
#include "platform/user_folders.h"

#include "platform/environment.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

#include "test_support.h"

namespace tolvane::platform {
namespace {

using testing::ScopedEnv;

TEST(EnvironmentPath, IsAVariableSetAndNotEmptyInItsOwnBytes) {
    const struct {
        std::optional<std::string> value;
        std::optional<std::string> expected;
    } cases[] = {
        {"/data/Été 2026", "/data/Été 2026"},
        {"/data/caf\xe9", "/data/caf\xe9"},  // not UTF-8: a POSIX name is bytes
        {"relative/x", "relative/x"},
        {"", std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        const ScopedEnv variable("TOLVANE_TEST_FOLDER", c.value);
        const auto path = environment_path("TOLVANE_TEST_FOLDER");
        // A mismatch ends the test here, so expected is known to hold a value wherever path does
        // and can be dereferenced below.
        ASSERT_EQ(path.has_value(), c.expected.has_value()) << c.value.value_or("(unset)");
        if (path) {
            EXPECT_EQ(path->native(), *c.expected);
        }
    }
}

TEST(HomeFolder, IsHomeElseTheUsersAccount) {
    {
        const ScopedEnv home("HOME", "/home/Élodie");
        EXPECT_EQ(home_folder().native(), "/home/Élodie");
    }
    const passwd* entry = ::getpwuid(::getuid());
    ASSERT_NE(entry, nullptr);
    // An empty HOME counts as a missing one: both must lead to pw_dir.
    for (const auto& unset : {std::optional<std::string>(""), std::optional<std::string>()}) {
        const ScopedEnv home("HOME", unset);
        EXPECT_EQ(home_folder(), std::filesystem::path(entry->pw_dir));
    }
}

TEST(ProgramFile, IsTheRunningProgram) {
    const auto program = program_file();
    ASSERT_TRUE(program.has_value());
    EXPECT_TRUE(program->is_absolute()) << *program;
    EXPECT_EQ(program->filename(), "platform_tests");
    EXPECT_TRUE(std::filesystem::is_regular_file(*program)) << *program;
}

}  // namespace
}  // namespace tolvane::platform
