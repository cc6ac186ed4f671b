/*
 * Builds one shell command line from a ProgramRun and hands it to std::system, which waits for it
 * to end. Paths, arguments and locale go through quoted, so the shell splits or expands none of
 * them.
 */
#include "program_run.h"

#include "test_support.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

namespace tolvane::testing {
namespace {

// Only a single quote is special between single quotes: it closes the text, adds an escaped quote
// and reopens, so it's becomes 'it'\''s'.
std::string quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

}  // namespace

int run_program(const ProgramRun& run) {
    std::string command = "LC_ALL=" + quoted(run.locale) + " ";
    if (run.unprivileged && geteuid() == 0)
        command += "setpriv --reuid=65534 --regid=65534 --clear-groups ";
    command += quoted(run.program.string());
    for (const auto& argument : run.arguments)
        command += " " + quoted(argument);
    command += " > " + quoted(run.output.string());
    // The shell applies redirections from left to right, so 2>&1 has to follow the one for output.
    command += run.errors.empty() ? " 2>&1" : " 2> " + quoted(run.errors.string());
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string read_output(const std::filesystem::path& file) {
    return read_file(file);
}

bool locale_is_chosen_per_run() {
    return true;
}

}  // namespace tolvane::testing
