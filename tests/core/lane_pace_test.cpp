#include "core/run/lane_pace.h"
#include "core/run/time_left_estimate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <iostream>
#include <queue>

namespace tolvane {
namespace {

using Clock = LanePace::Clock;

Clock at(double seconds) {
    return Clock{static_cast<long long>(std::llround(seconds * 1000))};
}

// Placing each file on the first lane free, one by one: what lanes_end must agree with.
double placed_one_by_one(std::vector<double> busy, int lanes, const std::vector<double>& files) {
    busy.resize(std::max<size_t>(busy.size(), size_t(lanes)), 0.0);
    std::priority_queue<double, std::vector<double>, std::greater<>> free_at(busy.begin(),
                                                                             busy.end());
    double end = *std::max_element(busy.begin(), busy.end());
    for (const double seconds : files) {
        const double start = free_at.top();
        free_at.pop();
        free_at.push(start + seconds);
        end = std::max(end, start + seconds);
    }
    return end;
}

// The files placed one by one are placed exactly; the many shared out before them end the run
// within one of their own length of placing each.
TEST(LanesEnd, AgreesWithPlacingEachFileOnTheFirstLaneFree) {
    struct Case {
        const char* what;
        std::vector<double> busy;
        int lanes;
        int shared;  // files shared out first, of `each` seconds
        double each;
        std::vector<double> last;  // then placed one by one
    };
    const std::vector<Case> cases = {
        {"one lane", {2.5}, 1, 0, 0, {1, 1, 1, 1}},
        {"nothing to come: the last busy lane", {0.5, 3.0, 1.0}, 3, 0, 0, {}},
        {"free lanes beside busy ones", {4.0}, 3, 0, 0, {1.5, 1.5, 1.5, 1.5, 1.5}},
        {"fewer files than lanes", {0.2, 0.9, 0.4, 0.7}, 15, 0, 0, {2, 2, 2}},
        {"a large file last", {0.1, 0.3}, 2, 0, 0, {1, 1, 1, 1, 6}},
        {"a large file first", {0.1, 0.3}, 2, 0, 0, {6, 1, 1, 1, 1}},
        {"many files, then the last ones",
         {0.3, 1.1, 2.9, 0.05, 0.6, 1.7, 2.2, 0.9},
         8,
         1000,
         0.013,
         {0.5, 0.02, 0.02, 3.0}},
        {"shared files shorter than the spread of lanes", {10.0, 0.0}, 2, 30, 0.5, {0.5}},
        {"one lane, many files", {1.0}, 1, 500, 0.01, {0.2, 0.1}},
    };
    for (const Case& c : cases) {
        std::vector<double> all(size_t(c.shared), c.each);
        all.insert(all.end(), c.last.begin(), c.last.end());
        EXPECT_NEAR(lanes_end(c.busy, c.lanes, c.shared * c.each, c.last),
                    placed_one_by_one(c.busy, c.lanes, all), c.shared > 0 ? c.each : 1e-9)
            << c.what;
    }
}

// A run as the lanes would convert it: each file goes, in list order, to the first lane free,
// and takes a fixed cost plus its pixels at the lane's pace, give or take up to a sixth from one
// file to the next. When `told`, the conversion tells the share done of each file at every
// tick, and that share lags at first (the header and the first strips cost before any row is
// written).
struct SimFile {
    std::string type;
    uint64_t bytes = 0;
    uint64_t pixels = 0;
};

struct SimRun {
    int lanes = 1;
    std::vector<SimFile> files;
    double fixed = 0;      // seconds per file whatever its size
    double per_pixel = 0;  // seconds per pixel
    bool told = false;
};

// When each file of a run starts and ends.
struct Timeline {
    std::vector<SimFile> files;
    std::vector<double> start, end;
    double last = 0;

    explicit Timeline(const SimRun& run) : files(run.files) {
        std::priority_queue<std::pair<double, int>, std::vector<std::pair<double, int>>,
                            std::greater<>>
            free_at;
        for (int lane = 0; lane < run.lanes; ++lane)
            free_at.emplace(0.0, lane);
        for (size_t i = 0; i < files.size(); ++i) {
            const auto [t, lane] = free_at.top();
            free_at.pop();
            const double jitter = 1 + std::sin(double(i) * 2.3 + 0.7) / 6;
            start.push_back(t);
            end.push_back(t + (run.fixed + run.per_pixel * double(files[i].pixels)) * jitter);
            free_at.emplace(end.back(), lane);
            last = std::max(last, end.back());
        }
    }
    double share(size_t i, double t) const {
        return std::clamp((t - start[i]) / (end[i] - start[i]), 0.0, 1.0);
    }
    double pixels_done(double t) const {
        double done = 0, all = 0;
        for (size_t i = 0; i < files.size(); ++i) {
            done += share(i, t) * double(files[i].pixels);
            all += double(files[i].pixels);
        }
        return done / all;
    }
};

std::vector<SimFile> equal_files(int count, const std::string& type, uint64_t bytes,
                                 uint64_t pixels) {
    return std::vector<SimFile>(size_t(count), SimFile{type, bytes, pixels});
}

// From the moment a quarter of the pixels are done (and, when the conversion does not tell the
// share done inside a file, some file has finished, since nothing else tells the pace), the
// time left is within a quarter of the truth, or within the second the window shows it to.
TEST(LanePace, TheTimeLeftIsNearTheTruthFromAQuarterOfThePixelsOnOneTwoAndFifteenLanes) {
    struct Case {
        const char* what;
        SimRun run;
    };
    std::vector<SimFile> mixed;
    for (int i = 0; i < 12; ++i) {
        const uint64_t megapixels = 1 + uint64_t(i * 7 % 5);
        mixed.push_back({".jpg", megapixels * 300'000, megapixels * 1'000'000});
    }
    std::vector<SimFile> types;
    for (int i = 0; i < 40; ++i)
        types.push_back(i % 4 == 0 ? SimFile{".bmp", 6'000'000, 2'000'000}
                                   : SimFile{".jpg", 200'000, 2'000'000});
    std::vector<SimFile> large_last = equal_files(6, ".png", 4'000'000, 2'000'000);
    large_last.push_back({".png", 24'000'000, 12'000'000});
    const std::vector<Case> cases = {
        {"1 lane, equal files, told",
         {1, equal_files(10, ".jpg", 1'000'000, 4'000'000), 0.02, 1e-6, true}},
        {"1 lane, mixed sizes, not told", {1, mixed, 0.02, 1e-6, false}},
        {"2 lanes, mixed sizes, told", {2, mixed, 0.02, 1e-6, true}},
        {"2 lanes, a large file last, told", {2, large_last, 0.01, 1e-6, true}},
        {"2 lanes, types of their own pixels per byte, not told", {2, types, 0.01, 1e-6, false}},
        // The window once said 1:24 left of a run of about 10 s, at 7 files of 20.
        {"15 lanes, 20 large files, told",
         {15, equal_files(20, ".png", 60'000'000, 121'000'000), 0.05, 6e-8, true}},
        {"15 lanes, 20 large files, not told",
         {15, equal_files(20, ".png", 60'000'000, 121'000'000), 0.05, 6e-8, false}},
        {"15 lanes, 3000 small files, not told",
         {15, equal_files(3000, ".jpg", 40'000, 300'000), 0.03, 2e-8, false}},
        {"15 lanes, mixed sizes, told",
         {15,
          [&] {
              std::vector<SimFile> many;
              for (int k = 0; k < 5; ++k)
                  many.insert(many.end(), mixed.begin(), mixed.end());
              return many;
          }(),
          0.02, 1e-6, true}},
    };
    constexpr double TICK = 0.1;
    for (const Case& c : cases) {
        const Timeline run(c.run);
        std::vector<LanePace::Listed> listed;
        for (const SimFile& file : run.files)
            listed.push_back({file.type, file.bytes});
        LanePace pace;
        pace.start(listed);
        // Events in the order they happen: the ends of one tick before the starts they free.
        struct Event {
            double t;
            bool starts;
            size_t file;
        };
        std::vector<Event> events;
        for (size_t i = 0; i < run.files.size(); ++i) {
            events.push_back({run.start[i], true, i});
            events.push_back({run.end[i], false, i});
        }
        std::sort(events.begin(), events.end(), [](const Event& a, const Event& b) {
            return a.t != b.t ? a.t < b.t : !a.starts && b.starts;
        });
        // The time the window shows, updated at every tick as the window does.
        TimeLeftEstimate shown(LANE_PACE_FOLLOW_SECONDS);
        size_t next = 0;
        bool some_finished = false;
        int checked = 0;
        double worst = 0;
        for (double t = TICK; t < run.last; t += TICK) {
            for (; next < events.size() && events[next].t <= t; ++next) {
                const Event& e = events[next];
                const SimFile& file = run.files[e.file];
                const std::string name = "f" + std::to_string(e.file);
                if (e.starts) {
                    pace.file_started(name, file.type, file.bytes, file.pixels, at(e.t));
                } else {
                    pace.file_finished(name, file.type, file.bytes, file.pixels, at(e.t));
                    some_finished = true;
                }
            }
            if (c.run.told) {
                for (size_t i = 0; i < run.files.size(); ++i) {
                    if (run.start[i] <= t && t < run.end[i]) {
                        const double lagging = std::max(run.share(i, t) * 1.05 - 0.05, 0.0);
                        pace.file_progress("f" + std::to_string(i), lagging, at(t));
                    }
                }
            }
            const std::optional<Clock> left = pace.left(at(t));
            const std::optional<std::chrono::seconds> whole = shown.follow(at(t), left);
            if (run.pixels_done(t) < 0.25 || (!c.run.told && !some_finished))
                continue;
            ASSERT_TRUE(left.has_value()) << c.what << " at " << t;
            ASSERT_TRUE(whole.has_value()) << c.what << " at " << t;
            const double truth = run.last - t, estimate = double(left->count()) / 1000;
            const double margin = std::max(0.25 * truth, 1.0);
            EXPECT_LE(std::abs(estimate - truth), margin)
                << c.what << " at " << t << " s of " << run.last << ": " << estimate
                << " s left, truly " << truth << " s";
            // The shown time is rounded up to the second.
            EXPECT_LE(double(whole->count()) - truth, margin + 1) << c.what << " shown at " << t;
            EXPECT_LE(truth - double(whole->count()), margin) << c.what << " shown at " << t;
            if (truth >= 2)
                worst = std::max(worst, std::abs(estimate - truth) / truth);
            ++checked;
        }
        EXPECT_GT(checked, 0) << c.what;
        std::cout << c.what << ": " << run.last << " s, " << checked
                  << " ticks, worst (2 s or more left) " << int(worst * 100) << " %\n";
        // Once every file has finished, nothing is left to show.
        for (; next < events.size(); ++next) {
            const Event& e = events[next];
            const SimFile& file = run.files[e.file];
            const std::string name = "f" + std::to_string(e.file);
            if (e.starts)
                pace.file_started(name, file.type, file.bytes, file.pixels, at(e.t));
            else
                pace.file_finished(name, file.type, file.bytes, file.pixels, at(e.t));
        }
        EXPECT_EQ(pace.left(at(run.last)), std::nullopt) << c.what;
        EXPECT_EQ(pace.lanes(), std::min(c.run.lanes, int(run.files.size()))) << c.what;
    }
}

// Before any file has finished and while no conversion tells its share done, nothing tells the
// pace: no estimate rather than a guess. Skips and failures that cost nothing do not make one.
TEST(LanePace, NoEstimateUntilSomethingTellsThePace) {
    LanePace pace;
    pace.start({{".png", 1000}, {".png", 1000}, {".png", 1000}});
    EXPECT_EQ(pace.left(at(0)), std::nullopt);
    pace.file_started("a", ".png", 1000, 100, at(0));
    pace.file_started("b", ".png", 1000, 100, at(0));
    EXPECT_EQ(pace.left(at(2)), std::nullopt);
    pace.file_finished("skipped", ".png", 1000, 0, at(3));
    EXPECT_EQ(pace.left(at(3)), std::nullopt);
    // Half of "a" in 4 s: 4 s more for it, and for "b" that started with it.
    pace.file_progress("a", 0.5, at(4));
    const std::optional<Clock> left = pace.left(at(4));
    ASSERT_TRUE(left.has_value());
    EXPECT_EQ(*left, at(4));
}

}  // namespace
}  // namespace tolvane
