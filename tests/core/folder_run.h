/*
 * Runs a whole batch in a test, blocking until its report arrives, and picks a single file's
 * message out of the report's error lines.
 */
#pragma once

#include "core/batch_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <string>

namespace tolvane::testing {

// Runs a folder to its end and returns the report.
struct FolderRun {
    // Declared before the batch, so it outlives the batch whose callback sets it.
    std::promise<RunReport> report;
    BatchRun batch;
    explicit FolderRun(const JobSettings& settings)
        : batch(settings, {{}, [this](const RunReport& r) { report.set_value(r); }}) {}
    RunReport over(const std::filesystem::path& src, const std::filesystem::path& dst) {
        // The future can be taken once, so each FolderRun serves one run.
        auto ended = report.get_future();
        EXPECT_EQ(batch._start(src.string(), dst.string()).check, StartCheck::started);
        return ended.get();
    }
};

inline std::string error_of(const RunReport& report, const std::string& name) {
    std::string found;
    for (const auto& line : report.errors) {
        // Matches only at the line's start; no match returns an empty string.
        if (line.rfind(name + " : ", 0) == 0) {
            EXPECT_TRUE(found.empty()) << "two lines for " << name;
            found = line.substr(name.size() + 3);
        }
    }
    return found;
}

}  // namespace tolvane::testing
