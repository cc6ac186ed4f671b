// Writes the arguments it was given after the first, one to a line, into the file the first names.
#include "platform/command_line.h"
#include "platform/utf8_paths.h"

#include <fstream>

int main(int argc, char** argv) {
    const auto arguments = tolvane::platform::command_arguments(argc, argv);
    if (arguments.empty())
        return 2;
    std::ofstream out(tolvane::platform::path_from_utf8(arguments[0]), std::ios::binary);
    for (size_t i = 1; i < arguments.size(); ++i)
        out << arguments[i] << '\n';
    return out ? 0 : 1;
}
