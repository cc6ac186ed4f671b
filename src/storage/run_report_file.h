#pragma once

#include "core/job_settings.h"
#include "core/run_report.h"

#include <filesystem>
#include <string>

namespace tolvane {

// The version of the report's layout: raised when a member changes meaning or goes, not when one
// is added.
inline constexpr int RUN_REPORT_VERSION = 1;

// A finished run as one JSON object, for scripts: the settings it ran with (`options`, a snapshot
// taken when it started), its counts and one member of "sources" per entry of its list, in that
// order. Texts are UTF-8 with JSON's own escapes; a byte of a name that is not UTF-8 is written as
// the four characters \xNN, as the texts escape it. Numbers are numbers; a numeric setting whose
// text does not read is the text as typed. The layout is the man page's (tolvane-batch.1,
// "REPORT"). Two blanks per level, one line per member, a line break at the end.
std::string run_report_json(const RunReport& report, const JobSettings& options);

// Writes that report to `path` whole or not at all (see write_file_atomically); throws
// std::runtime_error with the system's message.
void save_run_report(const std::filesystem::path& path, const RunReport& report,
                     const JobSettings& options);

}  // namespace tolvane
