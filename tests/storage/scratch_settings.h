#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "test_support.h"

namespace tolvane::testing {

// Points the settings folder (through APPDATA) into a fresh scratch folder for each test, so that
// no test reads or writes the user's own settings.
class ScratchSettings : public ::testing::Test {
  protected:
    // Puts `content` into the settings folder under `name`, creating the folder first.
    void store(const std::string& name, const std::string& content) const {
        std::filesystem::create_directories(folder_);
        write_file(folder_ / name, content);
    }

    TempDir tmp_;
    ScopedEnv appdata_{"APPDATA", tmp_.path().string()};
    std::filesystem::path folder_ = tmp_.path() / "Tolvane";
};

}  // namespace tolvane::testing
