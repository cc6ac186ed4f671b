/*
 * Checks write_file_atomically on any system by what is on disk afterwards: the target's bytes,
 * and a listing of its folder that would show a temporary file left behind. The tests cover a
 * target in folders not made yet, one that replaces an older file, one beside the remains of an
 * interrupted write, and targets that cannot be written, which must throw and change nothing.
 */
#include "storage/atomic_file.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "test_support.h"

namespace tolvane {
namespace {

using testing::listing;
using testing::read_file;
using testing::TempDir;
using testing::write_file;

TEST(WriteFileAtomically, CreatesMissingFoldersAndLeavesOnlyTheTarget) {
    const TempDir tmp;
    const auto target = tmp.path() / "a" / "b" / "out.json";
    write_file_atomically(target, "first");
    EXPECT_EQ(read_file(target), "first");
    EXPECT_EQ(listing(target.parent_path()), "out.json\n");
}

TEST(WriteFileAtomically, ReplacesALongerFileWhole) {
    const TempDir tmp;
    const auto target = tmp.path() / "out.json";
    // Far longer than what follows: writing "short" over it in place without truncating would
    // leave 9995 of the x's after it.
    write_file(target, std::string(10000, 'x'));
    write_file_atomically(target, "short");
    EXPECT_EQ(read_file(target), "short");
    // Empty contents are a valid write, giving an empty file and not an error or a missing one.
    write_file_atomically(target, "");
    EXPECT_EQ(read_file(target), "");
    EXPECT_EQ(listing(tmp.path()), "out.json\n");
}

// What a write killed midway left in the settings folder goes with the next write there.
TEST(WriteFileAtomically, RemovesWhatAKilledWriteLeftAndNothingElse) {
    const TempDir tmp;
    // A leftover is known by its name, as its text is merely cut short; presets.json has an
    // ordinary name and must survive.
    write_file(tmp.path() / ".tolvane-Kill3d", "{\"half\": ");
    write_file(tmp.path() / "presets.json", "theirs");
    write_file_atomically(tmp.path() / "config.json", "ours");
    EXPECT_EQ(listing(tmp.path()), "config.json\npresets.json\n");
    EXPECT_EQ(read_file(tmp.path() / "presets.json"), "theirs");
}

TEST(WriteFileAtomically, ReportsFailuresAndLeavesNothingBehind) {
    const TempDir tmp;
    write_file(tmp.path() / "plain", "kept");
    std::filesystem::create_directories(tmp.path() / "busy" / "inside");
    const struct {
        std::filesystem::path target;
        const char* why;
    } cases[] = {
        {tmp.path() / "plain" / "out.json", "the folder is a regular file"},
        {tmp.path() / "plain" / "deeper" / "out.json", "a parent is a regular file"},
        {tmp.path() / "busy", "the target is a folder that is not empty"},
    };
    for (const auto& c : cases) {
        try {
            write_file_atomically(c.target, "new");
            ADD_FAILURE() << "no failure when " << c.why;
        } catch (const std::runtime_error& e) {
            // The message has to say where it failed; the test's folder is part of each target's
            // path, so finding it is enough.
            EXPECT_NE(std::string(e.what()).find(tmp.path().string()), std::string::npos)
                << c.why << ": " << e.what();
        }
        // For the "busy" case this folder is also the target's own, so a temporary file left after
        // the failure would be listed here.
        EXPECT_EQ(listing(tmp.path()), "busy\nplain\n") << c.why;
        EXPECT_EQ(read_file(tmp.path() / "plain"), "kept") << c.why;
        EXPECT_EQ(listing(tmp.path() / "busy"), "inside\n") << c.why;
    }
}

}  // namespace
}  // namespace tolvane
