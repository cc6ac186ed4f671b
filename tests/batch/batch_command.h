#pragma once

// tolvane-batch run as a user runs it, for the tests of the command.
#include "../core/fixtures.h"
#include "platform/utf8_paths.h"
#include "program_run.h"

#include <sstream>
#include <string>
#include <vector>

namespace tolvane::testing {

struct Result {
    int status = -1;
    std::string output;
};

// Files and folders the unprivileged user of run_batch may read and enter.
inline void open_to_all(const fs::path& path) {
    fs::permissions(path, fs::perms::all, fs::perm_options::add);
}

// Runs tolvane-batch in the C locale, or the one given (where the system lets a test choose it:
// see locale_is_chosen_per_run). As root, file permissions do not bind, so the command then runs
// as an unprivileged user for the tests about permissions.
inline Result run_batch(const std::vector<std::string>& args, bool unprivileged = false,
                        const std::string& locale = "C") {
    const TempDir out_dir;
    const fs::path out = out_dir / "output.txt";
    const int status =
        run_program({platform::path_from_utf8(TOLVANE_BATCH), args, out, {}, locale, unprivileged});
    return {status, read_output(out)};
}

inline std::vector<std::string> lines_after(const std::string& output, const std::string& heading) {
    std::vector<std::string> lines;
    const size_t at = output.find(heading + "\n");
    if (at == std::string::npos)
        return lines;
    std::istringstream in(output.substr(at + heading.size() + 1));
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

}  // namespace tolvane::testing
