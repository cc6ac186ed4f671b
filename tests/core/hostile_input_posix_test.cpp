// What a POSIX system adds to the hostile cases: a FIFO in the place of a source, control
// characters in names, permission bits that a replaced output keeps, and a temporary file with no
// name at all.
#include "core/batch_run.h"
#include "core/writing/output_placement.h"

#include "fixtures.h"
#include "folder_run.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <future>
#include <mutex>
#include <set>

namespace tolvane {
namespace {

using namespace tolvane::testing;

TEST(HostileInput, ASourceSwappedForAFifoFailsWithoutBlocking) {
    TempDir src, dst;
    gradient(30, 20).pngsave((src / "a.png").string().c_str());
    gradient(30, 20).pngsave((src / "b.png").string().c_str());
    JobSettings settings;
    FolderRun run(settings);
    run.batch.set_lanes(1);
    // The hook swaps the file once the run has picked up its name. Opening a FIFO for reading
    // normally waits for a writer, and none comes here, so a plain open would hang the test.
    run.batch.set_file_hook([&](const std::string& name, const StopSignal&) {
        if (name != "a.png")
            return;
        // mkfifo fails on a name that exists, so the PNG has to go first.
        fs::remove(src / name);
        ASSERT_EQ(::mkfifo((src / name).c_str(), 0600), 0);
    });
    const RunReport report = run.over(src.path(), dst.path());
    EXPECT_EQ(report.ok, 1);
    EXPECT_EQ(report.errors, std::vector<std::string>{"a.png : not a regular file"});
}

// Windows refuses control characters in a name; a POSIX system takes any byte but "/".
TEST(HostileInput, AControlCharacterInANameIsEscapedInItsErrorLineAndProgress) {
    TempDir src, dst;
    write_file(src / "two\nlines.png", "not an image");
    write_file(src / "bell\a.png", "not an image");
    JobSettings settings;
    // The mutex, the set and the promise are declared before the run, whose callbacks refer to
    // them, so that they outlive it. The lock allows for progress being reported from more than
    // one thread.
    std::mutex mutex;
    std::set<std::string> progress;
    std::promise<RunReport> ended;
    BatchRun run(settings, {[&](int, const std::string& name, const EntryWeight&) {
                                const std::lock_guard lock(mutex);
                                progress.insert(name);
                            },
                            [&](const RunReport& r) { ended.set_value(r); }});
    // An ASSERT, because a run that did not start would leave the promise unfulfilled and the wait
    // below would not end.
    ASSERT_EQ(run._start(src.str(), dst.str()).check, StartCheck::started);
    const RunReport report = ended.get_future().get();
    ASSERT_EQ(report.errors.size(), 2u);
    // The test does not count on the order in which the two files fail, so the lines are sorted:
    // bell comes before two.
    std::vector<std::string> errors = report.errors;
    std::sort(errors.begin(), errors.end());
    // The 15 characters are 4 for bell, 4 for the escape, 4 for .png and 3 for the colon with its
    // spaces. The reason that follows is left unchecked.
    EXPECT_EQ(errors[0].substr(0, 15), "bell\\x07.png : ");
    EXPECT_EQ(errors[1].substr(0, 17), "two\\nlines.png : ");
    EXPECT_EQ(progress, (std::set<std::string>{"bell\\x07.png", "two\\nlines.png"}));
}

TEST(HostileInput, AReplacedOutputKeepsItsPermissionBits) {
    TempDir src, dst;
    gradient(40, 30).pngsave((src / "private.png").string().c_str());
    gradient(40, 30).pngsave((src / "new.png").string().c_str());
    // private.png becomes private.jpg, so this file is in the way of that output, while new.jpg
    // has no earlier file to take bits from.
    write_file(dst / "private.jpg", "old");
    fs::permissions(dst / "private.jpg", fs::perms::owner_read | fs::perms::owner_write);
    JobSettings settings;
    settings.set_overwrite(true);
    FolderRun run(settings);
    EXPECT_EQ(run.over(src.path(), dst.path()).ok, 2);
    struct stat replaced {
    }, created{};
    ASSERT_EQ(::stat((dst / "private.jpg").string().c_str(), &replaced), 0);
    ASSERT_EQ(::stat((dst / "new.jpg").string().c_str(), &created), 0);
    EXPECT_EQ(replaced.st_mode & 0777, 0600u);
    // A new file gets the ordinary bits: with a umask of 022, 0666 becomes 0644.
    EXPECT_EQ(created.st_mode & 0777, 0666u & ~process_umask());
    // The old content was three letters of text, so an image that loads proves the content was
    // replaced and not just the bits kept.
    EXPECT_GT(load(dst / "private.jpg").width(), 0);
}

TEST(OutputPlacement, AReplacedNameTakenDuringTheWriteKeepsItsPermissionBits) {
    TempDir dir;
    const fs::path out = dir / "out.jpg";
    // Another program creates the output, private, while ours is being written.
    const auto write_meanwhile = [&](const std::string& file) {
        write_file(file, "ours");
        write_file(out, "theirs");
        fs::permissions(out, fs::perms::owner_read | fs::perms::owner_write);
    };
    // Nothing has the output's name when place_output is called; the callback creates it. The bits
    // to keep can therefore be found only after the callback has run, not looked up beforehand.
    EXPECT_EQ(place_output(out, true, write_meanwhile), Placement::placed);
    EXPECT_EQ(read_file(out), "ours");
    EXPECT_EQ(fs::status(out).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
}

TEST(OutputPlacement, AFailedWriteNamesNoTemporaryFile) {
    TempDir dir;
    std::string used;
    EXPECT_THROW(place_output(dir / "out.png", false,
                              [&](const std::string& file) {
                                  // Kept outside the callback for the check after the exception.
                                  used = file;
                                  write_file(file, "half");
                                  throw std::runtime_error("encoder failed");
                              }),
                 std::runtime_error);
    EXPECT_EQ(listing(dir.path()), "");
    // While written, the file has no name in the folder at all.
    EXPECT_EQ(used.rfind("/proc/self/fd/", 0), 0u) << used;
}

}  // namespace
}  // namespace tolvane
