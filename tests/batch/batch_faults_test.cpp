// What the batch command does when the disk, the permissions or the files themselves misbehave:
// each problem is one clear error line, the run goes on, and no file is lost or left half-written.
#include "batch_command.h"

#include "../storage/hostile_settings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tolvane::testing {
namespace {

TEST(BatchFaults, TheSummaryCountsTheFailuresAndListsThemInTheFoldersOrder) {
    TempDir src, dst;
    for (int i = 0; i < 9; ++i) {
        const std::string name = "f" + std::to_string(i) + ".png";
        // Picks 1, 4 and 7, hence the three failures and six images in the summary below.
        if (i % 3 == 1)
            write_file(src / name, "damaged " + std::to_string(i));
        else
            gradient(40, 30).pngsave(platform::utf8_of(src / name).c_str());
    }
    std::vector<std::string> expected;
    // A folder gives its entries in no defined order, so the expected lines are gathered by
    // walking it, not by counting up. With three jobs the failures may come in another order, and
    // the list must still follow the folder's.
    for (const auto& entry : fs::directory_iterator(src.path())) {
        const std::string name = entry.path().filename().string();
        if (read_file(entry.path()).rfind("damaged", 0) == 0)
            expected.push_back(name + " : not a PNG, JPEG, BMP, WebP, TIFF or GIF image");
    }
    const Result r = run_batch({"--jobs", "3", src.str(), dst.str()});
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find("\n6 image(s) processed.\n3 failed.\nOutput: "), std::string::npos)
        << r.output;
    EXPECT_EQ(lines_after(r.output, "Errors:"), expected) << r.output;
}

TEST(BatchFaults, WhatStandsInTheSettingsFilesPlacesChangesNothing) {
    TempDir src, dst, settings;
    gradient(40, 30).pngsave(platform::utf8_of(src / "a.png").c_str());
    // Both variables point at the same folder, so whichever of them a platform uses leads there.
    const ScopedEnv appdata("APPDATA", settings.str());
    const ScopedEnv home("HOME", settings.str());
    const std::vector<std::string> args = {"--percent", "50", src.str(), dst.str()};
    // This run, with no settings files in place, is the reference for the output of each later
    // one.
    const Result plain = run_batch(args);
    ASSERT_EQ(plain.status, 0) << plain.output;
    ASSERT_EQ(dst.names(), std::vector<std::string>{"a.jpg"});
    for (const auto& entry : hostile_entries()) {
        // Removing the output first makes the check at the end of the round prove that this round
        // wrote it.
        fs::remove_all(dst / "a.jpg");
        for (const fs::path& folder : {settings / "Tolvane", settings / ".tolvane"}) {
            // Both folders start empty in each round, so nothing an earlier entry left can affect
            // this one.
            fs::remove_all(folder);
            fs::create_directories(folder);
            for (const auto& sample : settings_file_samples())
                entry.make(folder / sample.name, sample.valid);
        }
        const Result r = run_batch(args);
        EXPECT_EQ(r.status, 0) << entry.what << ": " << r.output;
        EXPECT_EQ(r.output, plain.output) << entry.what;
        EXPECT_EQ(dst.names(), std::vector<std::string>{"a.jpg"}) << entry.what;
    }
}

}  // namespace
}  // namespace tolvane::testing
