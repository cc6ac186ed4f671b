#pragma once

#include <QString>

#include <chrono>

namespace tolvane {

// "m:ss" under an hour, "h:mm:ss" from there.
QString clock_text(std::chrono::seconds duration);

// The time a run has taken so far, and once a file has finished, the time left at the pace of
// the finished files: "0:12 elapsed · about 0:30 left".
QString run_time_text(std::chrono::milliseconds elapsed, int finished, int total);

}  // namespace tolvane
