#pragma once

#include <string>
#include <vector>

namespace tolvane::platform {

// The command's arguments after the program's name, as UTF-8 text. On POSIX systems argv as it
// came (the bytes the user typed); on Windows the command line itself (GetCommandLineW), since
// argv holds it in the ANSI code page, which loses every letter outside it.
std::vector<std::string> command_arguments(int argc, char** argv);

}  // namespace tolvane::platform
