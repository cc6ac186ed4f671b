#include "core/batch_run.h"
#include "run_reports.h"
#include "texts/texts.h"
#include "ui/run_time_text.h"
#include "window_fixture.h"

#include <vips/vips8>

#include <QLabel>

namespace tolvane::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

TEST(RunTimeText, ClockTextAndTheEstimateOfTimeLeft) {
    set_lang("en");
    const std::vector<std::pair<std::chrono::seconds, QString>> clocks = {
        {0s, "0:00"}, {59s, "0:59"}, {61s, "1:01"}, {3600s, "1:00:00"}, {3725s, "1:02:05"}};
    for (const auto& [duration, text] : clocks)
        EXPECT_EQ(clock_text(duration), text) << duration.count();

    EXPECT_EQ(run_time_text(12'400ms, 0, 5), "0:12 elapsed");
    // Three files in 12 s: two more take about 8 s.
    EXPECT_EQ(run_time_text(12'000ms, 3, 5), "0:12 elapsed · about 0:08 left");
    // Left time is rounded up: 10 s for one file, one more is 10 s, not less.
    EXPECT_EQ(run_time_text(10'000ms, 1, 2), "0:10 elapsed · about 0:10 left");
    EXPECT_EQ(run_time_text(10'000ms, 5, 5), "0:10 elapsed");
    set_lang("fr");
    EXPECT_EQ(run_time_text(12'000ms, 3, 5), "0:12 écoulé · environ 0:08 restant");
    set_lang("en");
}

TEST(TimeLeftEstimate, AtASteadyPaceItIsExactAndNothingShowsBeforeTheFirstFileOrAfterTheLast) {
    TimeLeftEstimate estimate;
    EXPECT_EQ(estimate.update(3s, 0.0), std::nullopt);
    // One file a second, ten files.
    for (int k = 1; k < 10; ++k)
        EXPECT_EQ(estimate.update(std::chrono::seconds(k), k / 10.0), std::chrono::seconds(10 - k))
            << k;
    EXPECT_EQ(estimate.update(10s, 1.0), std::nullopt);
}

// Five files in five seconds, then one that takes six: the estimate at the pace so far goes
// 5 s, then up to 10 s while the slow file holds the count, then down to 7 s once it is done.
// The one shown moves by little more than the clock does, in either direction.
TEST(TimeLeftEstimate, OneSlowFileBendsTheEstimateWithoutMakingItJump) {
    TimeLeftEstimate estimate;
    std::vector<std::pair<std::chrono::milliseconds, double>> ticks;
    for (int s = 1; s <= 5; ++s)
        ticks.emplace_back(std::chrono::seconds(s), s / 10.0);
    for (int s = 6; s <= 10; ++s)
        ticks.emplace_back(std::chrono::seconds(s), 0.5);
    ticks.emplace_back(11s, 0.6);
    ticks.emplace_back(12s, 0.7);
    std::optional<std::chrono::seconds> before;
    for (const auto& [elapsed, done] : ticks) {
        const auto left = estimate.update(elapsed, done);
        ASSERT_TRUE(left.has_value());
        if (before) {
            EXPECT_LE(left->count(), before->count() + 1) << elapsed.count();
            EXPECT_GE(left->count(), before->count() - 2) << elapsed.count();
        }
        before = left;
    }
    // It still follows the slower pace: more than the 3 s the first five files promised.
    EXPECT_GE(before->count(), 4);
    // A new run starts afresh.
    estimate.reset();
    EXPECT_EQ(estimate.update(4s, 0.5), 4s);
}

// Sequences of finished files, each with the share of the run's work done after it. Pixels per
// byte are round numbers so the shares are exact.
TEST(WorkShare, WeighsTheWorkByPixelsInferringThoseToComeFromTheirBytes) {
    struct Case {
        const char* what;
        std::map<std::string, uint64_t> listed;
        std::vector<std::pair<EntryWeight, double>> finished;  // and the share done after it
    };
    const std::vector<Case> cases = {
        {"equal files",
         {{".png", 4000}},
         {{{".png", 1000, 100}, 0.25},
          {{".png", 1000, 100}, 0.5},
          {{".png", 1000, 100}, 0.75},
          {{".png", 1000, 100}, 1.0}}},
        // Counting files would call three of four done; the last holds most of the pixels.
        {"a large file to come",
         {{".png", 12000}},
         {{{".png", 1000, 100}, 100.0 / 1200},
          {{".png", 1000, 100}, 200.0 / 1200},
          {{".png", 1000, 100}, 300.0 / 1200},
          {{".png", 9000, 900}, 1.0}}},
        // A BMP holds thirty times the bytes of a JPEG of the same pixels: each type is inferred
        // at its own pixels per byte once one of its files is done, at the run's until then.
        {"types at their own pixels per byte",
         {{".jpg", 400}, {".bmp", 3000}},
         {{{".jpg", 100, 1000}, 1000.0 / 34000},
          {{".bmp", 3000, 1000}, 2000.0 / 5000},
          {{".jpg", 100, 1000}, 3000.0 / 5000},
          {{".jpg", 100, 1000}, 4000.0 / 5000},
          {{".jpg", 100, 1000}, 1.0}}},
        // Skips, failures and unreadable folders cost next to nothing; before any file was
        // converted, the bytes alone tell.
        {"skips and failures weigh nothing",
         {{".png", 4000}},
         {{{"", 0, 0}, 0.0},
          {{".png", 1000, 0}, 0.25},
          {{".png", 1000, 100}, 100.0 / 300},
          {{".png", 1000, 0}, 100.0 / 200},
          {{".png", 1000, 100}, 1.0}}},
    };
    for (const Case& c : cases) {
        WorkShare share;
        share.start(c.listed, int(c.finished.size()));
        EXPECT_EQ(share.done(0s), 0.0) << c.what;
        // One file a second, the share read as each file finishes.
        for (size_t i = 0; i < c.finished.size(); ++i) {
            const std::chrono::seconds now(i + 1);
            share.finished(c.finished[i].first, now);
            EXPECT_NEAR(share.done(now), c.finished[i].second, 1e-9)
                << c.what << ", file " << i + 1;
        }
    }
}

// Time left second by second, against the truth, for runs at a steady pace of 100 pixels a
// second: three small files then one nine times larger, where counting files would say one
// second left once the small ones are done; and a file that overruns what its size promised
// (twice as slow as the others), which the estimate must follow without jumping.
TEST(TimeLeftEstimate, FollowsThePixelsOfTheFilesToComeWithoutJumping) {
    struct Case {
        const char* what;
        int files;
        std::map<std::string, uint64_t> listed;
        std::vector<std::pair<int, EntryWeight>> finished;  // at a second into the run
        int end;                                            // the run's last second
        bool exact;  // the estimate is the truth at every second, or only bends towards it
    };
    const std::vector<Case> cases = {
        {"a large file to come",
         4,
         {{".png", 12000}},
         {{1, {".png", 1000, 100}},
          {2, {".png", 1000, 100}},
          {3, {".png", 1000, 100}},
          {12, {".png", 9000, 900}}},
         12,
         true},
        {"a file slower than its size",
         6,
         {{".png", 6000}},
         {{1, {".png", 1000, 100}},
          {2, {".png", 1000, 100}},
          {3, {".png", 1000, 100}},
          {5, {".png", 1000, 100}},
          {6, {".png", 1000, 100}},
          {7, {".png", 1000, 100}}},
         7,
         false},
    };
    for (const Case& c : cases) {
        WorkShare share;
        share.start(c.listed, c.files);
        TimeLeftEstimate estimate;
        std::optional<std::chrono::seconds> before;
        size_t next = 0;
        for (int s = 1; s <= c.end; ++s) {
            const std::chrono::seconds now(s);
            while (next < c.finished.size() && c.finished[next].first == s)
                share.finished(c.finished[next++].second, now);
            const auto left = estimate.update(now, share.done(now));
            if (s == c.end) {
                EXPECT_EQ(left, std::nullopt) << c.what;
                break;
            }
            ASSERT_TRUE(left.has_value()) << c.what << " at " << s;
            if (c.exact) {
                EXPECT_EQ(left->count(), c.end - s) << c.what << " at " << s;
            }
            if (before) {
                EXPECT_LE(left->count(), before->count() + 1) << c.what << " at " << s;
                EXPECT_GE(left->count(), before->count() - 2) << c.what << " at " << s;
            }
            before = left;
        }
    }
}

using WindowFeedback = WindowTest;

TEST_F(WindowFeedback, TheRunShowsItIsUnderWayFromTheStartAndItsTime) {
    const fs::path src = scratch.path() / "src";
    make_images(src, 3);
    TolvaneApp& a = open();
    a.set_src_dir(QString::fromStdString(src.string()));
    EXPECT_EQ(a.time_label->text(), "");
    const int width = a.time_label->width();
    a.start_flow();
    EXPECT_EQ(a.status->text(), "[0/3]");
    EXPECT_EQ(a.time_label->width(), width);  // the bar beside it keeps its length
    EXPECT_TRUE(a.time_label->text().endsWith(" elapsed")) << a.time_label->text().toStdString();
    ASSERT_TRUE(wait_for_summary());
    // Over: the time goes with the run.
    EXPECT_EQ(a.time_label->text(), "");
}

TEST_F(WindowFeedback, TheSummaryHoldsEveryErrorLineAndCanOpenTheOutputFolder) {
    TolvaneApp& a = open();
    std::vector<std::string> errors;
    for (int i = 1; i <= 12; ++i)
        errors.push_back("f" + std::to_string(i) + ".png : bad");
    dialogs.summary_choices = {SummaryChoice::open_folder, SummaryChoice::close};
    a._done(report_of(1, 0, errors, "/out put"));
    a._done(report_of(2, 0, {}, "/elsewhere"));

    const auto infos = dialogs.of_kind("info");
    ASSERT_EQ(infos.size(), 2u);
    QStringList all;
    for (const std::string& line : errors)
        all << QString::fromStdString(line);
    EXPECT_EQ(infos[0].details, all.join("\n"));
    EXPECT_FALSE(infos[0].text.contains("f11.png"));  // the box itself still shows ten
    EXPECT_EQ(infos[0].button, "Open folder");
    EXPECT_EQ(infos[1].details, "");
    const auto opened = dialogs.of_kind("open_folder");
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].text, "/out put");

    a.lang = "fr";
    set_lang("fr");
    a._apply_language();
    a._done(report_of(1, 0, {}, "/out"));
    EXPECT_EQ(dialogs.of_kind("info").back().button, "Ouvrir le dossier");
}

TEST_F(WindowFeedback, AnOutputFolderThatCannotBeCreatedIsSaidInAnErrorBox) {
    const fs::path src = scratch.path() / "src";
    make_images(src, 1);
    write_file(scratch.path() / "a file", "");
    const fs::path dst = scratch.path() / "a file" / "out";
    TolvaneApp& a = open();
    a.set_src_dir(QString::fromStdString(src.string()));
    a.set_dst_dir(QString::fromStdString(dst.string()));
    a.start_flow();
    ASSERT_EQ(dialogs.calls.size(), 1u);
    EXPECT_EQ(dialogs.calls[0].kind, "error");
    EXPECT_EQ(dialogs.calls[0].title, "Error");
    EXPECT_EQ(dialogs.calls[0].text,
              QString::fromStdString("The output folder cannot be created:\n" + dst.string() +
                                     ": Not a directory"));
    EXPECT_TRUE(a.w.at("btn")->isEnabled());
    EXPECT_EQ(a.status->text(), "Ready.");
}

}  // namespace
}  // namespace tolvane::testing
