#include "core/batch_run.h"

#include "fixtures.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <condition_variable>
#include <filesystem>
#include <mutex>

namespace tolvane {
namespace {

using namespace tolvane::testing;

// Collects a run's events and lets the test wait for its end.
struct Recorder {
    RunEvents events() {
        return {[this](int i, const std::string& name) {
                    std::lock_guard lock(mutex);
                    progress.emplace_back(i, name);
                    if (on_progress)
                        on_progress(i, name);
                },
                [this](int ok_, int skipped_, const std::vector<std::string>& errors_,
                       const std::string& dst_) {
                    std::lock_guard lock(mutex);
                    ok = ok_;
                    skipped = skipped_;
                    errors = errors_;
                    dst = dst_;
                    done = true;
                    finished.notify_all();
                }};
    }
    void wait() {
        std::unique_lock lock(mutex);
        finished.wait(lock, [&] { return done; });
    }

    std::mutex mutex;
    std::condition_variable finished;
    std::function<void(int, const std::string&)> on_progress;
    std::vector<std::pair<int, std::string>> progress;
    int ok = -1, skipped = -1;
    std::vector<std::string> errors;
    std::string dst;
    bool done = false;
};

class Batch : public ::testing::Test {
  protected:
    JobSettings settings;
    Recorder recorder;
    TempDir dir;
};

TEST_F(Batch, RefusesABadSource) {
    BatchRun run(settings, recorder.events());
    write_bytes(dir / "a.png", "x");
    for (const std::string& text : {std::string("   "), std::string(""), (dir / "a.png").string(),
                                    (dir / "missing").string()}) {
        EXPECT_EQ(run._start(text, "").check, StartCheck::bad_source) << text;
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "a.png" / "resized"));
}

TEST_F(Batch, NoImagesStillCreatesTheDestination) {
    write_bytes(dir / "notes.txt", "hello");
    std::filesystem::create_directory(dir / "pics.png");
    BatchRun run(settings, recorder.events());
    EXPECT_EQ(run._start("  " + dir.str() + "  ", "").check, StartCheck::no_images);
    EXPECT_TRUE(std::filesystem::is_directory(dir / "resized"));
    EXPECT_TRUE(std::filesystem::is_empty(dir / "resized"));
    EXPECT_FALSE(run.in_progress());
}

TEST_F(Batch, ConvertsTheMatchingFilesAndCountsEveryOutcome) {
    gradient(20, 10).pngsave((dir / "A.PNG").c_str());
    gradient(20, 10).jpegsave((dir / "b.Jpeg").c_str());
    gradient(20, 10).pngsave((dir / "c.tif").c_str());  // not a chosen extension
    write_bytes(dir / "broken.jpg", "not an image at all");
    std::filesystem::create_symlink(dir / "A.PNG", dir / "link.png");
    std::filesystem::create_symlink(dir / "nowhere.png", dir / "dangling.png");
    std::filesystem::create_directories(dir / "out");
    gradient(4, 4).jpegsave((dir / "out" / "link.jpg").c_str());  // makes link.png skip

    BatchRun run(settings, recorder.events());
    const StartResult start = run._start(dir.str(), (dir / "out").string());
    ASSERT_EQ(start.check, StartCheck::started);
    EXPECT_EQ(start.count, 4);
    EXPECT_TRUE(run.in_progress());
    recorder.wait();
    EXPECT_EQ(recorder.ok, 2);
    EXPECT_EQ(recorder.skipped, 1);
    ASSERT_EQ(recorder.errors.size(), 1u);
    EXPECT_EQ(recorder.errors[0], "broken.jpg : not a PNG, JPEG, BMP, WebP, TIFF or GIF image");
    EXPECT_EQ(recorder.dst, (dir / "out").string());
    ASSERT_EQ(recorder.progress.size(), 4u);
    for (size_t i = 0; i < recorder.progress.size(); ++i) {
        EXPECT_EQ(recorder.progress[i].first, int(i) + 1);
    }
    // The run is over only once the window has handled its end.
    EXPECT_TRUE(run.in_progress());
    EXPECT_EQ(run._start(dir.str(), "").check, StartCheck::busy);
    run.finish();
    EXPECT_FALSE(run.in_progress());
}

TEST_F(Batch, RelativeFoldersAndTheDefaultDestination) {
    std::filesystem::create_directory(dir / "photos");
    gradient(20, 10).pngsave((dir / "photos" / "a.png").c_str());
    const auto cwd = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    BatchRun run(settings, recorder.events());
    const StartCheck check = run._start("photos", " ").check;
    if (check == StartCheck::started)
        recorder.wait();
    std::filesystem::current_path(cwd);
    ASSERT_EQ(check, StartCheck::started);
    EXPECT_EQ(recorder.dst, "photos/resized");
    EXPECT_TRUE(std::filesystem::exists(dir / "photos" / "resized" / "a.jpg"));
}

TEST_F(Batch, ASettingChangedDuringTheRunAppliesToTheFilesAfterIt) {
    for (const char* name : {"a.png", "b.png", "c.png"})
        gradient(20, 10).pngsave((dir / name).c_str());
    BatchRun run(settings, recorder.events());
    std::string first;
    recorder.on_progress = [&](int i, const std::string& name) {
        if (i == 1) {
            first = name;
            settings.set_suffix("_later");
        }
    };
    ASSERT_EQ(run._start(dir.str(), "").check, StartCheck::started);
    recorder.wait();
    ASSERT_EQ(recorder.ok, 3);
    for (const char* name : {"a", "b", "c"}) {
        const bool was_first = first == std::string(name) + ".png";
        EXPECT_TRUE(std::filesystem::exists(
            dir / "resized" / (std::string(name) + (was_first ? ".jpg" : "_later.jpg"))))
            << name;
    }
}

TEST_F(Batch, ADestinationThatCannotBeCreatedEndsTheStart) {
    gradient(20, 10).pngsave((dir / "a.png").c_str());
    write_bytes(dir / "file", "x");
    BatchRun run(settings, recorder.events());
    EXPECT_THROW(run._start(dir.str(), (dir / "file" / "out").string()), std::exception);
    EXPECT_FALSE(run.in_progress());
}

TEST_F(Batch, StoppingMidRunFinishesTheCurrentFileAndLeavesNoPartialOutput) {
    for (int i = 0; i < 20; ++i)
        gradient(600, 400).pngsave((dir / ("p" + std::to_string(i) + ".png")).c_str());
    settings.set_out_format("png");
    settings.set_percent("150");
    {
        BatchRun run(settings, recorder.events());
        std::mutex m;
        std::condition_variable first_done;
        bool started = false;
        recorder.on_progress = [&](int, const std::string&) {
            std::lock_guard lock(m);
            started = true;
            first_done.notify_all();
        };
        ASSERT_EQ(run._start(dir.str(), "").check, StartCheck::started);
        std::unique_lock lock(m);
        first_done.wait(lock, [&] { return started; });
    }  // destroyed mid-run
    EXPECT_FALSE(recorder.done);
    size_t written = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir / "resized")) {
        const std::string name = entry.path().filename().string();
        EXPECT_EQ(name.rfind(".tolvane-", 0), std::string::npos) << name;
        EXPECT_EQ(load(entry.path()).width(), 900) << name;
        ++written;
    }
    EXPECT_GE(written, 1u);
    EXPECT_LT(written, 20u);
}

}  // namespace
}  // namespace tolvane
