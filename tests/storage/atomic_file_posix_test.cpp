// What stands in the target's place that only POSIX systems let a test make: symbolic links (to a
// device too) and a FIFO.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "storage/atomic_file.h"
#include "test_support.h"

namespace tolvane {
namespace {

using testing::listing;
using testing::read_file;
using testing::TempDir;
using testing::write_file;

// Each case puts something else where config.json belongs, writes over it, then checks both sides:
// a regular file with the new text now stands there, and the folder the links lead to is as it
// was.
TEST(WriteFileAtomically, ReplacesWhatStandsInTheTargetsPlaceNeverWhereItLeads) {
    namespace fs = std::filesystem;
    const TempDir tmp;
    const fs::path outside = tmp.path() / "outside";
    fs::create_directories(outside / "folder");
    write_file(outside / "file.json", "theirs");
    const struct {
        const char* what;
        // A plain function pointer, so the cases capture nothing and are handed both paths. It
        // returns void because ASSERT_EQ needs that; a failed ASSERT_EQ leaves the lambda alone,
        // not the whole test.
        void (*make)(const fs::path& target, const fs::path& elsewhere);
    } cases[] = {
        {"a link to a file elsewhere",
         [](const fs::path& target, const fs::path& elsewhere) {
             fs::create_symlink(elsewhere / "file.json", target);
         }},
        {"a link to a folder elsewhere",
         [](const fs::path& target, const fs::path& elsewhere) {
             fs::create_symlink(elsewhere / "folder", target);
         }},
        {"a link to a missing file elsewhere",
         [](const fs::path& target, const fs::path& elsewhere) {
             fs::create_symlink(elsewhere / "missing.json", target);
         }},
        {"a link to /dev/null",
         [](const fs::path& target, const fs::path&) { fs::create_symlink("/dev/null", target); }},
        {"a pipe", [](const fs::path& target,
                      const fs::path&) { ASSERT_EQ(::mkfifo(target.c_str(), 0600), 0); }},
    };
    for (const auto& c : cases) {
        const fs::path folder = tmp.path() / "settings";
        // remove_all deletes a link itself without following it, so clearing away the previous
        // case leaves `outside` untouched.
        fs::remove_all(folder);
        fs::create_directories(folder);
        c.make(folder / "config.json", outside);
        write_file_atomically(folder / "config.json", "ours");
        // symlink_status looks at the entry itself. Plain status would follow a link left in place
        // and take the file behind it for the result.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(folder / "config.json"))) << c.what;
        EXPECT_EQ(read_file(folder / "config.json"), "ours") << c.what;
        EXPECT_EQ(listing(folder), "config.json\n") << c.what;
        EXPECT_EQ(read_file(outside / "file.json"), "theirs") << c.what;
        // A write through the link to the missing file would show here as missing.json.
        EXPECT_EQ(listing(outside), "file.json\nfolder\n") << c.what;
        EXPECT_EQ(listing(outside / "folder"), "") << c.what;
    }
}

}  // namespace
}  // namespace tolvane
