#include "platform/file_attributes.h"

namespace tolvane::platform {
namespace {

// From 1601-01-01 to 1970-01-01, in seconds, and Windows' steps in a second.
constexpr std::int64_t SECONDS_FROM_1601_TO_1970 = 11644473600;
constexpr std::int64_t STEPS_A_SECOND = 10'000'000;
constexpr std::int64_t NANOSECONDS_A_STEP = 100;

}  // namespace

std::uint64_t windows_file_time(const FileDate& date) {
    // Past the last date Windows holds (the year 30828), the last one.
    constexpr std::int64_t last_second = INT64_MAX / STEPS_A_SECOND - SECONDS_FROM_1601_TO_1970;
    if (date.seconds >= last_second)
        return std::uint64_t(INT64_MAX);
    const std::int64_t since_1601 = date.seconds + SECONDS_FROM_1601_TO_1970;
    if (since_1601 < 0)
        return 1;
    const std::int64_t steps = since_1601 * STEPS_A_SECOND + date.nanoseconds / NANOSECONDS_A_STEP;
    return steps > 0 ? std::uint64_t(steps) : 1;
}

FileDate date_of_windows_file_time(std::uint64_t file_time) {
    const std::int64_t steps = std::int64_t(file_time & std::uint64_t(INT64_MAX));
    return {steps / STEPS_A_SECOND - SECONDS_FROM_1601_TO_1970,
            std::uint32_t(steps % STEPS_A_SECOND * NANOSECONDS_A_STEP)};
}

}  // namespace tolvane::platform
