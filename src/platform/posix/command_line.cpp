/*
 * Copies the arguments after the program's name and gives each operand back unexpanded.
 */
#include "platform/command_line.h"

namespace tolvane::platform {

std::vector<std::string> command_arguments(int argc, char** argv) {
    // With argc 0, argv + 1 would lie past the range's end.
    if (argc < 1)
        return {};
    return std::vector<std::string>(argv + 1, argv + argc);
}

std::vector<std::string> operand_names(const std::string& operand) {
    return {operand};
}

}  // namespace tolvane::platform
