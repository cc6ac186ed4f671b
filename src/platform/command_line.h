#pragma once

#include <string>
#include <vector>

namespace tolvane::platform {

// The command's arguments after the program's name, as UTF-8 text. On POSIX systems argv as it
// came (the bytes the user typed); on Windows the command line itself (GetCommandLineW), since
// argv holds it in the ANSI code page, which loses every letter outside it.
std::vector<std::string> command_arguments(int argc, char** argv);

// The names a file operand stands for. On Windows, whose shell hands patterns to the program, an
// operand whose last part holds * or ? becomes the names it matches in its folder, with letter
// case ignored as the file system ignores it, sorted, each with the folder part as typed. A name
// that starts with a dot matches only a pattern that does, as in a POSIX shell, and any other
// hidden or system file none, as Windows' own listings leave them out. A pattern that matches
// nothing, or has * or ? before its last part, stays as typed, as in a POSIX shell. On POSIX
// systems, where the shell did that already, the operand as it is.
std::vector<std::string> operand_names(const std::string& operand);

}  // namespace tolvane::platform
