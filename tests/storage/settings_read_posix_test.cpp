// Reading a settings file from what only POSIX systems have: a system file of /proc.
#include <gtest/gtest.h>

#include <filesystem>

#include "storage/settings_read.h"

namespace tolvane {
namespace {

namespace fs = std::filesystem;

TEST(ReadSettingsFile, ASystemFileTellingASizeOfZeroIsBoundedByWhatItGives) {
    ASSERT_EQ(fs::file_size("/proc/self/status"), 0u);
    const auto status = read_settings_file("/proc/self/status", 100000);
    ASSERT_TRUE(status.has_value());
    EXPECT_GT(status->size(), 10u);
    EXPECT_EQ(read_settings_file("/proc/self/status", 10), std::nullopt);
}

}  // namespace
}  // namespace tolvane
