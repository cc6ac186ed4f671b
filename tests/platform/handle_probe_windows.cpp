// A child for the Windows tests: given a pipe handle's number in its parent, writes "inherited"
// when that number is a pipe here holding "secret" (the parent's, inherited), else "none".
#include "platform/child_process.h"
#include "platform/command_line.h"

#include <windows.h>

#include <cstdint>
#include <string>

int main(int argc, char** argv) {
    const std::vector<std::string> arguments = tolvane::platform::command_arguments(argc, argv);
    if (arguments.size() != 1)
        return 99;
    const auto handle = reinterpret_cast<HANDLE>(std::uintptr_t(std::stoull(arguments[0])));
    char bytes[6] = {};
    DWORD got = 0;
    // Peeking never blocks, whatever that number names here.
    const bool inherited = ::PeekNamedPipe(handle, bytes, sizeof bytes, &got, nullptr, nullptr) &&
                           std::string(bytes, got) == "secret";
    return tolvane::platform::write_standard_output(inherited ? "inherited" : "none") ? 0 : 1;
}
