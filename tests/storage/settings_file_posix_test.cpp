// The settings folder found through the system's accounts, which POSIX systems keep.
#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

#include <filesystem>
#include <optional>

#include "storage/settings_file.h"
#include "test_support.h"

namespace tolvane {
namespace {

using testing::ScopedEnv;

std::filesystem::path home_rule(const std::filesystem::path& home) {
#ifdef __APPLE__
    return home / "Library" / "Application Support" / "Tolvane";
#else
    return home / ".tolvane";
#endif
}

TEST(ConfigDir, FindsTheHomeFolderWithoutHome) {
    const passwd* entry = getpwuid(getuid());
    ASSERT_NE(entry, nullptr);
    const ScopedEnv appdata("APPDATA", std::nullopt);
    const ScopedEnv home("HOME", std::nullopt);
    EXPECT_EQ(_config_dir(), home_rule(entry->pw_dir));
}

}  // namespace
}  // namespace tolvane
