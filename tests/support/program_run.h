#pragma once

// A program of the build started as a user starts it, for the tests of the command: with its
// arguments as they are, its output and errors into files, and the process's own environment.
#include <filesystem>
#include <string>
#include <vector>

namespace tolvane::testing {

struct ProgramRun {
    std::filesystem::path program;
    std::vector<std::string> arguments;  // UTF-8, each passed whole
    std::filesystem::path output;        // what it prints; errors too when `errors` is empty
    std::filesystem::path errors;
    // POSIX systems: LC_ALL for the program. Windows takes the user's locale from the system,
    // never from the environment, so there the program runs in the user's own locale.
    std::string locale = "C";
    // As root, file permissions do not bind, so the program then runs as an unprivileged user
    // for the tests about permissions (POSIX systems; nothing changes on Windows).
    bool unprivileged = false;
};

// The exit status, or -1 when the program could not start or ended by a signal.
int run_program(const ProgramRun& run);

// What the program wrote into a file of run_program, as text: Windows' C runtime writes each
// line's end as "\r\n" into a file, which reads back as "\n"; elsewhere the bytes as they are.
std::string read_output(const std::filesystem::path& file);

// Whether run_program runs the program in the locale asked for.
bool locale_is_chosen_per_run();

}  // namespace tolvane::testing
