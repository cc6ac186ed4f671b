#pragma once

// tolvane-batch run as a user runs it, for the tests of the command.
#include "../core/fixtures.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace tolvane::testing {

struct Result {
    int status = -1;
    std::string output;
};

inline std::string quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Files and folders the unprivileged user of run_batch may read and enter.
inline void open_to_all(const fs::path& path) {
    fs::permissions(path, fs::perms::all, fs::perm_options::add);
}

// Runs tolvane-batch in the C locale, or the one given. As root, file permissions do not bind, so
// the command then runs as an unprivileged user for the tests about permissions.
inline Result run_batch(const std::vector<std::string>& args, bool unprivileged = false,
                        const std::string& locale = "C") {
    const TempDir out_dir;
    const fs::path out = out_dir / "output.txt";
    std::string command = "LC_ALL=" + locale + " ";
    if (unprivileged && geteuid() == 0)
        command += "setpriv --reuid=65534 --regid=65534 --clear-groups ";
    command += quoted(TOLVANE_BATCH);
    for (const auto& arg : args)
        command += " " + quoted(arg);
    command += " > " + quoted(out.string()) + " 2>&1";
    const int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_file(out)};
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
