// A file's dates as this program keeps them: given to the file to the precision its file system
// holds, and turned into Windows' count of steps since 1601 and back.
#include "platform/file_attributes.h"

#include "platform/file_io.h"
#include "platform/new_file.h"

#include <gtest/gtest.h>

#include "file_inspection.h"
#include "test_support.h"

namespace tolvane::platform {
namespace {

using testing::TempDir;

constexpr std::uint64_t STEPS_A_SECOND = 10'000'000;  // of 100 nanoseconds
// From 1601 to 1970: 369 years, of which 89 leap years (1700, 1800 and 1900 are not).
constexpr std::uint64_t DAYS_FROM_1601_TO_1970 = 369 * 365 + 89;
constexpr std::uint64_t STEPS_AT_1970 = DAYS_FROM_1601_TO_1970 * 86400 * STEPS_A_SECOND;

TEST(FileDates, BecomeWindowsStepsSince1601AndBack) {
    const struct {
        FileDate date;
        std::uint64_t steps;
    } cases[] = {
        {{0, 0}, STEPS_AT_1970},
        {{1, 100}, STEPS_AT_1970 + STEPS_A_SECOND + 1},
        {{0, 199}, STEPS_AT_1970 + 1},  // cut to the step below
        {{-1, 500'000'000}, STEPS_AT_1970 - STEPS_A_SECOND / 2},
        {{1'000'000'000, 123'456'700}, STEPS_AT_1970 + 1'000'000'000 * STEPS_A_SECOND + 1'234'567},
        // 1601-01-01 itself, and before: the first step, as 0 leaves a date unchanged.
        {{-std::int64_t(DAYS_FROM_1601_TO_1970 * 86400), 0}, 1},
        {{-std::int64_t(DAYS_FROM_1601_TO_1970 * 86400) - 1, 0}, 1},
        {{INT64_MIN, 0}, 1},
        {{INT64_MAX, 999'999'999}, std::uint64_t(INT64_MAX)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.date.seconds << " s " << c.date.nanoseconds);
        EXPECT_EQ(windows_file_time(c.date), c.steps);
    }
    // Back from steps, every date from 1601 on that Windows holds to the step.
    for (const FileDate date : {FileDate{0, 0}, FileDate{-1, 500'000'000},
                                FileDate{4'102'444'800, 999'999'900}, FileDate{-14'182'940, 100}}) {
        const FileDate back = date_of_windows_file_time(windows_file_time(date));
        EXPECT_EQ(back.seconds, date.seconds);
        EXPECT_EQ(back.nanoseconds, date.nanoseconds);
    }
}

TEST(FileDates, AreGivenToTheFileAndKeptOnceItIsPlaced) {
    // Nanoseconds in whole steps of 100, which every file system here holds exactly.
    const FileDates cases[] = {
        {{1'000'000'000, 123'456'700}, {1'234'567'890, 987'654'300}},
        {{-14'182'940, 0}, {-1, 500'000'000}},                 // before 1970
        {{4'102'444'800, 999'999'900}, {4'102'444'800, 100}},  // in 2100, past 32-bit seconds
    };
    for (const FileDates& dates : cases) {
        SCOPED_TRACE(dates.modified.seconds);
        const TempDir dir;
        NewFile file(dir.path());
        ASSERT_EQ(file.error(), 0);
        ASSERT_EQ(write_some(file.handle(), "pixels", 6).bytes, 6);
        ASSERT_EQ(set_file_dates(file.handle(), dates), 0);
        ASSERT_EQ(file.place(dir / "out.jpg", false).placed, Placed::placed);
        const FileDates kept = testing::dates_of(dir / "out.jpg");
        EXPECT_EQ(kept.modified.seconds, dates.modified.seconds);
        EXPECT_EQ(kept.modified.nanoseconds, dates.modified.nanoseconds);
        EXPECT_EQ(kept.accessed.seconds, dates.accessed.seconds);
        EXPECT_EQ(kept.accessed.nanoseconds, dates.accessed.nanoseconds);
    }
}

}  // namespace
}  // namespace tolvane::platform
