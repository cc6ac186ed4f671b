#include "core/batch_run.h"

#include "fixtures.h"
#include "run_recorder.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <condition_variable>
#include <filesystem>
#include <future>
#include <map>
#include <mutex>
#include <set>
#include <tuple>

namespace tolvane {
namespace {

using namespace tolvane::testing;

class Batch : public ::testing::Test {
  protected:
    JobSettings settings;
    Recorder recorder;
    TempDir dir;
};

TEST_F(Batch, RefusesABadSource) {
    BatchRun run(settings, recorder.events());
    write_file(dir / "a.png", "x");
    for (const std::string& text : {std::string("   "), std::string(""), (dir / "a.png").string(),
                                    (dir / "missing").string()}) {
        EXPECT_EQ(run._start(text, "").check, StartCheck::bad_source) << text;
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "a.png" / "resized"));
}

TEST_F(Batch, NoImagesStillCreatesTheDestination) {
    write_file(dir / "notes.txt", "hello");
    std::filesystem::create_directory(dir / "pics.png");
    BatchRun run(settings, recorder.events());
    EXPECT_EQ(run._start("  " + dir.str() + "  ", "").check, StartCheck::no_images);
    EXPECT_TRUE(std::filesystem::is_directory(dir / "resized"));
    EXPECT_TRUE(std::filesystem::is_empty(dir / "resized"));
    EXPECT_FALSE(run.in_progress());
}

TEST_F(Batch, ConvertsTheMatchingFilesAndCountsEveryOutcome) {
    gradient(20, 10).pngsave((dir / "A.PNG").string().c_str());
    gradient(20, 10).jpegsave((dir / "b.Jpeg").string().c_str());
    gradient(20, 10).pngsave((dir / "c.tif").string().c_str());  // not a chosen extension
    write_file(dir / "broken.jpg", "not an image at all");
    if (!made_link(dir / "A.PNG", dir / "link.png") ||
        !made_link(dir / "nowhere.png", dir / "dangling.png"))
        GTEST_SKIP() << NO_LINKS_HERE;
    std::filesystem::create_directories(dir / "out");
    gradient(4, 4).jpegsave((dir / "out" / "link.jpg").string().c_str());  // makes link.png skip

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
    EXPECT_EQ(recorder.report.total, 4);
    EXPECT_FALSE(recorder.report.stopped);
    // Once reported, the run is over and the next one may start.
    EXPECT_FALSE(run.in_progress());
    recorder.done = false;
    EXPECT_EQ(run._start(dir.str(), (dir / "out").string()).check, StartCheck::started);
    recorder.wait();
    EXPECT_EQ(recorder.skipped, 3);
    EXPECT_EQ(recorder.reports, 2);
}

// The weights the window's time left is reckoned from: the bytes each file was listed with, and
// the pixels of the files the run converted (none for a skip or for content it cannot read); and
// whether the file failed, for the failures shown as they come.
TEST_F(Batch, EachFinishedFileReportsItsListedBytesAndThePixelsItsHeaderDeclared) {
    gradient(40, 25).pngsave((dir / "wide.png").string().c_str());
    gradient(30, 30).jpegsave((dir / "square.JPG").string().c_str());
    gradient(8, 8).jpegsave((dir / "small.jpg").string().c_str());
    write_file(dir / "broken.jpg", "not an image at all");
    std::filesystem::create_directories(dir / "out");
    gradient(4, 4).jpegsave((dir / "out" / "small.jpg").string().c_str());  // makes small.jpg skip
    const auto size = [&](const char* name) {
        return uint64_t(std::filesystem::file_size(dir / name));
    };

    BatchRun run(settings, recorder.events());
    const StartResult start = run._start(dir.str(), (dir / "out").string());
    ASSERT_EQ(start.check, StartCheck::started);
    const std::map<std::string, uint64_t> by_type = {
        {".png", size("wide.png")},
        {".jpg", size("square.JPG") + size("small.jpg") + size("broken.jpg")}};
    EXPECT_EQ(start.bytes_by_type, by_type);
    recorder.wait();
    ASSERT_EQ(recorder.weights.size(), 4u);
    std::map<std::string, std::tuple<std::string, uint64_t, uint64_t>> seen;
    std::set<std::string> failed;
    for (size_t i = 0; i < recorder.weights.size(); ++i) {
        const EntryWeight& w = recorder.weights[i];
        seen[recorder.progress[i].second] = {w.type, w.bytes, w.pixels};
        if (w.failed)
            failed.insert(recorder.progress[i].second);
    }
    EXPECT_EQ(failed, std::set<std::string>{"broken.jpg"});
    using Weight = std::tuple<std::string, uint64_t, uint64_t>;
    EXPECT_EQ(seen["wide.png"], Weight(".png", size("wide.png"), 40 * 25));
    EXPECT_EQ(seen["square.JPG"], Weight(".jpg", size("square.JPG"), 30 * 30));
    EXPECT_EQ(seen["small.jpg"], Weight(".jpg", size("small.jpg"), 0));
    EXPECT_EQ(seen["broken.jpg"], Weight(".jpg", size("broken.jpg"), 0));
}

// What the time left learns while files convert: each file opened tells its weight before any
// share of it, the shares only grow and reach the whole once a large one is written, and all of
// it comes before the file's progress. A skip or a file that cannot be read tells nothing; the
// listing gives every entry's type and size at the start.
TEST_F(Batch, EachFileTellsItsStartAndTheShareWrittenBeforeItsProgress) {
    gradient(640, 480).pngsave((dir / "large.png").string().c_str());
    gradient(30, 30).jpegsave((dir / "square.JPG").string().c_str());
    gradient(8, 8).jpegsave((dir / "small.jpg").string().c_str());
    write_file(dir / "broken.jpg", "not an image at all");
    std::filesystem::create_directories(dir / "out");
    gradient(4, 4).jpegsave((dir / "out" / "small.jpg").string().c_str());  // makes small.jpg skip

    struct Told {
        std::string what;  // "started", "share" or "finished"
        std::string name;
        double share = 0;
        EntryWeight weight;
    };
    std::mutex mutex;
    std::vector<Told> told;
    BatchRun run(settings, recorder.events());
    run.set_file_events({[&](const std::string& name, const EntryWeight& weight) {
                             std::lock_guard lock(mutex);
                             told.push_back({"started", name, 0, weight});
                         },
                         [&](const std::string& name, double share) {
                             std::lock_guard lock(mutex);
                             told.push_back({"share", name, share, {}});
                         }});
    recorder.on_progress = [&](int, const std::string& name) {
        std::lock_guard lock(mutex);
        told.push_back({"finished", name, 0, {}});
    };
    const StartResult start = run._start(dir.str(), (dir / "out").string());
    ASSERT_EQ(start.check, StartCheck::started);
    std::multiset<std::pair<std::string, uint64_t>> listed, on_disk;
    for (const EntryWeight& entry : start.listed)
        listed.emplace(entry.type, entry.bytes);
    for (const char* name : {"large.png", "square.JPG", "small.jpg", "broken.jpg"})
        on_disk.emplace(image_extension(name), std::filesystem::file_size(dir / name));
    EXPECT_EQ(listed, on_disk);
    recorder.wait();
    EXPECT_EQ(recorder.ok, 2);
    EXPECT_EQ(recorder.skipped, 1);
    EXPECT_EQ(recorder.errors.size(), 1u);

    std::lock_guard lock(mutex);
    const std::map<std::string, uint64_t> pixels = {{"large.png", 640 * 480},
                                                    {"square.JPG", 30 * 30}};
    for (const char* name : {"large.png", "square.JPG", "small.jpg", "broken.jpg"}) {
        std::vector<Told> of_it;
        for (const Told& t : told) {
            if (t.name == name)
                of_it.push_back(t);
        }
        ASSERT_FALSE(of_it.empty()) << name;
        EXPECT_EQ(of_it.back().what, "finished") << name;
        const auto converted = pixels.find(name);
        if (converted == pixels.end()) {
            EXPECT_EQ(of_it.size(), 1u) << name << " told more than its end";
            continue;
        }
        EXPECT_EQ(of_it.front().what, "started") << name;
        EXPECT_EQ(of_it.front().weight.pixels, converted->second) << name;
        EXPECT_EQ(of_it.front().weight.type, image_extension(name)) << name;
        EXPECT_EQ(of_it.front().weight.bytes, std::filesystem::file_size(dir / name)) << name;
        double before = 0;
        for (size_t k = 1; k + 1 < of_it.size(); ++k) {
            EXPECT_EQ(of_it[k].what, "share") << name;
            EXPECT_GT(of_it[k].share, before) << name;
            EXPECT_LE(of_it[k].share, 1.0) << name;
            before = of_it[k].share;
        }
        // libvips tells the share of an image of many strips as its threads write them, and of
        // one of a few rows not at all. How many shares come between depends on how its threads
        // were scheduled (all of them may be done before the first is told); the whole is always
        // told.
        if (converted->second > 100'000) {
            EXPECT_GE(of_it.size(), 3u) << name;
            EXPECT_EQ(before, 1.0) << name;
        }
    }
}

TEST_F(Batch, ASecondStartDuringARunStartsNothing) {
    gradient(20, 10).pngsave((dir / "a.png").string().c_str());
    BatchRun run(settings, recorder.events());
    Gate gate;
    run.set_file_hook([&](const std::string&, const StopSignal&) { gate.hold(); });
    ASSERT_EQ(run._start(dir.str(), "").check, StartCheck::started);
    gate.wait_until_holding();
    EXPECT_TRUE(run.in_progress());
    EXPECT_EQ(run._start(dir.str(), "").check, StartCheck::busy);
    gate.release();
    recorder.wait();
    EXPECT_EQ(recorder.ok, 1);
    EXPECT_EQ(recorder.reports, 1);
}

TEST_F(Batch, RelativeFoldersAndTheDefaultDestination) {
    std::filesystem::create_directory(dir / "photos");
    gradient(20, 10).pngsave((dir / "photos" / "a.png").string().c_str());
    const auto cwd = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    BatchRun run(settings, recorder.events());
    const StartCheck check = run._start("photos", " ").check;
    if (check == StartCheck::started)
        recorder.wait();
    std::filesystem::current_path(cwd);
    ASSERT_EQ(check, StartCheck::started);
    // As the system writes a path: with its own separator.
    EXPECT_EQ(recorder.dst, (std::filesystem::path("photos") / "resized").string());
    EXPECT_TRUE(std::filesystem::exists(dir / "photos" / "resized" / "a.jpg"));
}

TEST_F(Batch, EachFileKeepsTheSettingsItStartedWithAndLaterFilesTakeTheChange) {
    for (const char* name : {"a.png", "b.png", "c.png"})
        gradient(40, 20).pngsave((dir / name).string().c_str());
    BatchRun run(settings, recorder.events());
    run.set_lanes(1);
    std::string first;
    // The change lands after the first file has read its settings and before any is converted.
    run.set_file_hook([&](const std::string& name, const StopSignal&) {
        if (!first.empty())
            return;
        first = name;
        settings.set_suffix("_later");
        settings.set_out_format("png");
        settings.set_mode("none");
        settings.set_percent("abc");
    });
    ASSERT_EQ(run._start(dir.str(), "").check, StartCheck::started);
    recorder.wait();
    EXPECT_EQ(recorder.errors, std::vector<std::string>{});
    ASSERT_EQ(recorder.ok, 3);
    for (const char* name : {"a", "b", "c"}) {
        const bool was_first = first == std::string(name) + ".png";
        const auto out =
            dir / "resized" / (std::string(name) + (was_first ? ".jpg" : "_later.png"));
        ASSERT_TRUE(std::filesystem::exists(out)) << name;
        // The first file is halved as the settings said when it started; "abc" in the percent
        // field does not matter to the files after it, which are not resized.
        EXPECT_EQ(load(out).width(), was_first ? 20 : 40) << name;
    }
}

TEST_F(Batch, WithSeveralLanesASettingChangeAppliesToFilesStartedAfterIt) {
    const int files = 8, lanes = 2;
    for (int i = 0; i < files; ++i)
        gradient(300, 200).pngsave((dir / ("f" + std::to_string(i) + ".png")).string().c_str());
    BatchRun run(settings, recorder.events());
    run.set_lanes(lanes);
    recorder.on_progress = [&](int i, const std::string&) {
        if (i == 1)
            settings.set_suffix("_later");
    };
    ASSERT_EQ(run._start(dir.str(), "").check, StartCheck::started);
    recorder.wait();
    ASSERT_EQ(recorder.ok, files);
    int earlier = 0, later = 0;
    for (int i = 0; i < files; ++i) {
        const std::string base = "f" + std::to_string(i);
        const bool old_name = std::filesystem::exists(dir / "resized" / (base + ".jpg"));
        const bool new_name = std::filesystem::exists(dir / "resized" / (base + "_later.jpg"));
        EXPECT_NE(old_name, new_name) << base;
        earlier += old_name;
        later += new_name;
    }
    // Only the first file and those already being converted beside it keep the old suffix.
    EXPECT_GE(earlier, 1);
    EXPECT_LE(earlier, lanes);
    EXPECT_EQ(earlier + later, files);
}

TEST_F(Batch, LanesKeepTheCountsTheNumberingAndTheOrderOfErrors) {
    int broken = 0;
    for (int i = 0; i < 40; ++i) {
        const std::string name = "f" + std::to_string(i) + ".png";
        if (i % 7 == 3) {
            // Damaged in different ways, so that messages could be told apart if they mixed.
            const std::string png =
                (gradient(64, 48).pngsave((dir / name).string().c_str()), read_file(dir / name));
            write_file(dir / name, png.substr(0, i % 2 ? 8 : png.size() / 2));
            ++broken;
        } else {
            gradient(64 + i, 48).pngsave((dir / name).string().c_str());
        }
    }
    // The same folder through one lane, then three.
    std::vector<std::string> errors_by_lanes[2];
    for (int lanes : {1, 3}) {
        Recorder r;
        BatchRun run(settings, r.events());
        run.set_lanes(lanes);
        ASSERT_EQ(run._start(dir.str(), (dir / ("out" + std::to_string(lanes))).string()).check,
                  StartCheck::started);
        r.wait();
        EXPECT_EQ(r.ok, 40 - broken);
        EXPECT_EQ(r.skipped, 0);
        EXPECT_EQ(int(r.errors.size()), broken);
        std::set<std::string> named;
        ASSERT_EQ(r.progress.size(), 40u);
        for (size_t i = 0; i < r.progress.size(); ++i) {
            EXPECT_EQ(r.progress[i].first, int(i) + 1);
            named.insert(r.progress[i].second);
        }
        EXPECT_EQ(named.size(), 40u);
        errors_by_lanes[lanes == 3] = r.errors;
    }
    // The same lines in the same order: each message is its own file's, however the lanes met.
    EXPECT_EQ(errors_by_lanes[0], errors_by_lanes[1]);
    // And the very same bytes in every output.
    for (const auto& e : std::filesystem::directory_iterator(dir / "out1")) {
        const auto name = e.path().filename().string();
        EXPECT_EQ(read_file(e.path()), read_file(dir / "out3" / name)) << name;
    }
}

// The first failure of the listing is held until a later one has failed in another lane: the
// report still lists them as one lane would have.
TEST_F(Batch, ErrorLinesFollowTheListingWhicheverLaneFailsFirst) {
    for (const char* name : {"a.png", "b.png", "c.png", "d.png"})
        write_file(dir / name, "not an image");
    std::vector<std::string> listed;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        listed.push_back(entry.path().filename().string());
    BatchRun run(settings, recorder.events());
    run.set_lanes(2);
    const std::string first = listed.front(), last = listed.back();
    run.set_file_hook([&](const std::string& name, const StopSignal&) {
        if (name != first)
            return;
        std::unique_lock lock(recorder.mutex);
        recorder.finished.wait(lock, [&] {
            for (const auto& [i, finished_name] : recorder.progress) {
                if (finished_name == last)
                    return true;
            }
            return false;
        });
    });
    ASSERT_EQ(run._start(dir.str(), "").check, StartCheck::started);
    recorder.wait();
    ASSERT_EQ(recorder.progress.size(), 4u);
    EXPECT_EQ(recorder.progress.back().second, first);  // it did finish last
    std::vector<std::string> expected;
    for (const std::string& name : listed)
        expected.push_back(name + " : not a PNG, JPEG, BMP, WebP, TIFF or GIF image");
    EXPECT_EQ(recorder.errors, expected);
}

// Several lanes take the largest files first, so that a large file is not started last and left
// converting alone; one lane keeps the order of the list. The entries the start tells, which the
// time left places on the lanes, follow the order the files start in.
TEST_F(Batch, SeveralLanesStartOnTheLargestFilesFirst) {
    for (int width : {8, 300, 20, 160, 40, 90})
        gradient(width, 40).pngsave(
            (dir / ("w" + std::to_string(width) + ".png")).string().c_str());
    std::error_code ec;
    std::vector<std::pair<uint64_t, std::string>> in_list;
    for (const ListedSource& entry : list_sources(dir.path(), false, dir / "out", ec))
        in_list.emplace_back(entry.bytes, entry.name);
    ASSERT_EQ(in_list.size(), 6u);
    auto largest_first = in_list;
    std::stable_sort(largest_first.begin(), largest_first.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    ASSERT_GT(largest_first[1].first, largest_first[2].first);  // the two largest stand apart

    for (int lanes : {1, 2}) {
        Recorder r;
        BatchRun run(settings, r.events());
        run.set_lanes(lanes);
        // Each file waits at its start until as many files as lanes have started: the files
        // started first are those the lanes took first, whichever lane gets there first.
        std::mutex mutex;
        std::condition_variable arrived;
        std::vector<std::string> started;
        run.set_file_hook([&](const std::string& name, const StopSignal&) {
            std::unique_lock lock(mutex);
            started.push_back(name);
            arrived.notify_all();
            arrived.wait(lock, [&] { return started.size() >= size_t(lanes); });
        });
        const auto out = dir / ("out-" + std::to_string(lanes));
        const StartResult start = run._start(dir.str(), out.string());
        ASSERT_EQ(start.check, StartCheck::started);
        r.wait();
        EXPECT_EQ(r.ok, 6);

        const auto& expected = lanes == 1 ? in_list : largest_first;
        std::vector<uint64_t> told, wanted;
        for (const EntryWeight& entry : start.listed)
            told.push_back(entry.bytes);
        for (const auto& [bytes, name] : expected)
            wanted.push_back(bytes);
        EXPECT_EQ(told, wanted) << lanes << " lanes";
        ASSERT_EQ(started.size(), 6u);
        std::set<std::string> first(started.begin(), started.begin() + lanes), first_wanted;
        for (int i = 0; i < lanes; ++i)
            first_wanted.insert(expected[i].second);
        EXPECT_EQ(first, first_wanted) << lanes << " lanes";
    }
}

// Thousands of tiny files start and end pipelines in every lane at nearly the same moments, over
// and over, each resampled by the vectorised code orc compiles for it and frees after; two
// pipelines doing either side by side once corrupted the heap.
TEST_F(Batch, ThousandsOfSmallFilesThroughTwoLanes) {
    const int files = 2000;
    gradient(64, 48).jpegsave((dir / "f0.jpg").string().c_str());
    const std::string jpeg = read_file(dir / "f0.jpg");
    for (int i = 1; i < files; ++i)
        write_file(dir / ("f" + std::to_string(i) + ".jpg"), jpeg);
    for (int lanes : {2, 8}) {
        Recorder r;
        BatchRun run(settings, r.events());
        run.set_lanes(lanes);
        const auto out = dir / ("out-" + std::to_string(lanes));
        ASSERT_EQ(run._start(dir.str(), out.string()).check, StartCheck::started);
        r.wait();
        EXPECT_EQ(r.ok, files) << lanes << " lanes";
        EXPECT_EQ(r.errors, std::vector<std::string>{}) << lanes << " lanes";
        EXPECT_EQ(load(out / "f1999.jpg").width(), 32) << lanes << " lanes";
    }
}

TEST_F(Batch, CoincidingOutputsBehaveAsInOneLane) {
    // Sources whose outputs meet under "jpg" (A.jpg too, where case is ignored), with a different
    // size each so the holder of each name shows; the others fail, whatever the lanes.
    const std::vector<std::pair<std::string, int>> sources = {
        {"a.png", 10},  {"b.png", 11}, {"a.gif", 12}, {"c.tiff", 13},
        {"b.webp", 14}, {"A.jpg", 15}, {"a.webp", 16}};
    if (temporary_folders_fold_case())
        GTEST_SKIP() << CASE_FOLDED_HERE;
    for (const auto& [name, width] : sources) {
        gradient(width, 8).write_to_file((dir / name).string().c_str());
    }
    for (bool overwrite : {false, true}) {
        std::map<std::string, int> widths[2];
        for (int lanes : {1, 4}) {
            JobSettings s;
            s.set_mode("none");
            s.set_overwrite(overwrite);
            Recorder r;
            BatchRun run(s, r.events());
            run.set_lanes(lanes);
            const auto out = dir / ("out-" + std::to_string(lanes) + (overwrite ? "-over" : ""));
            ASSERT_EQ(run._start(dir.str(), out.string()).check, StartCheck::started);
            r.wait();
            EXPECT_EQ(r.ok, 4);
            EXPECT_EQ(r.skipped, 0);
            EXPECT_EQ(r.errors.size(), 3u);
            for (const auto& e : std::filesystem::directory_iterator(out)) {
                widths[lanes == 4][e.path().filename().string()] = load(e.path()).width();
            }
        }
        EXPECT_EQ(widths[0], widths[1]) << "overwrite " << overwrite;
        EXPECT_EQ(widths[0].size(), 4u);
    }
}

TEST_F(Batch, ADestinationThatCannotBeCreatedEndsTheStartWithTheSystemsReason) {
    gradient(20, 10).pngsave((dir / "a.png").string().c_str());
    write_file(dir / "file", "x");
    BatchRun run(settings, recorder.events());
    const std::string dst = (dir / "file" / "out").string();
    const StartResult start = run._start(dir.str(), "  " + dst);
    EXPECT_EQ(start.check, StartCheck::bad_destination);
    EXPECT_EQ(start.dst, dst);
    EXPECT_EQ(start.message, std::make_error_code(std::errc::not_a_directory).message());
    EXPECT_FALSE(run.in_progress());
}

// Every file after the first is held as it starts; the test stops the run there.
TEST_F(Batch, StoppingMidRunKeepsTheFinishedFilesAndReportsOnce) {
    for (int i = 0; i < 6; ++i)
        gradient(60, 40).pngsave((dir / ("p" + std::to_string(i) + ".png")).string().c_str());
    settings.set_out_format("png");
    BatchRun run(settings, recorder.events());
    run.set_lanes(2);
    Gate second;
    std::atomic<int> started{0};
    run.set_file_hook([&](const std::string&, const StopSignal& stop) {
        if (started++ > 0) {
            second.hold();
            EXPECT_TRUE(stop.raised());
        }
    });
    ASSERT_EQ(run._start(dir.str(), "").check, StartCheck::started);
    second.wait_until_holding();
    {
        std::unique_lock lock(recorder.mutex);
        // Wait for the first file while the second is held.
        recorder.finished.wait(lock,
                               [&] { return recorder.progress.size() == 1 || recorder.done; });
    }
    run.stop();
    second.release();
    recorder.wait();
    EXPECT_EQ(recorder.reports, 1);
    EXPECT_TRUE(recorder.report.stopped);
    EXPECT_EQ(recorder.report.ok, 1);
    EXPECT_EQ(recorder.report.finished(), 1);
    EXPECT_EQ(recorder.report.total, 6);
    EXPECT_EQ(recorder.progress.size(), 1u);
    EXPECT_FALSE(run.in_progress());
    std::vector<std::string> written;
    for (const auto& e : std::filesystem::directory_iterator(dir / "resized"))
        written.push_back(e.path().filename().string());
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(load(dir / "resized" / written[0]).width(), 30);
}

// The stop reaches into the file being converted: libvips abandons its pipeline, and the encoder's
// partial output goes with it. Without that, the lane would finish this large file first.
TEST_F(Batch, AStopAbandonsTheImageInProgressAndTheNextStartWorks) {
    gradient(4000, 3000).pngsave((dir / "large.png").string().c_str());
    settings.set_out_format("png");
    settings.set_mode("none");
    BatchRun run(settings, recorder.events());
    // Raised once the file has started and read its settings, before its pixels are computed.
    run.set_file_hook([&](const std::string&, const StopSignal&) { run.stop(); });
    ASSERT_EQ(run._start(dir.str(), "").check, StartCheck::started);
    recorder.wait();
    EXPECT_TRUE(recorder.report.stopped);
    EXPECT_EQ(recorder.report.finished(), 0);
    EXPECT_EQ(recorder.errors, std::vector<std::string>{});
    EXPECT_TRUE(recorder.progress.empty());
    EXPECT_EQ(listing(dir / "resized"), "");

    run.set_file_hook(nullptr);
    recorder.done = false;
    ASSERT_EQ(run._start(dir.str(), "").check, StartCheck::started);
    recorder.wait();
    EXPECT_FALSE(recorder.report.stopped);
    EXPECT_EQ(recorder.report.ok, 1);
    EXPECT_EQ(load(dir / "resized" / "large.png").width(), 4000);
    EXPECT_FALSE(has_temporary_files(dir / "resized"));
}

// Destroying the run stops it, and it still reports before it goes.
TEST_F(Batch, DestroyingARunStopsItAndItReports) {
    for (int i = 0; i < 3; ++i)
        gradient(20, 10).pngsave((dir / ("p" + std::to_string(i) + ".png")).string().c_str());
    std::promise<void> holding;
    {
        BatchRun run(settings, recorder.events());
        run.set_lanes(1);
        run.set_file_hook([&](const std::string&, const StopSignal& stop) {
            holding.set_value();
            stop.wait(std::chrono::seconds(60));
        });
        ASSERT_EQ(run._start(dir.str(), "").check, StartCheck::started);
        holding.get_future().wait();
    }
    EXPECT_EQ(recorder.reports, 1);
    EXPECT_TRUE(recorder.report.stopped);
    EXPECT_EQ(recorder.report.finished(), 0);
    EXPECT_EQ(listing(dir / "resized"), "");
}

}  // namespace
}  // namespace tolvane
