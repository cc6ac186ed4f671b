// The child the tests start, speaking only through the platform's standard input and output:
//   echo STATUS       echoes what it reads, ASCII letters upper-cased, and ends with STATUS
//   quit STATUS       ends with STATUS at once, reading nothing
//   arguments ARG...  writes each ARG back, each followed by a zero byte
//   hold              writes "ready", then never ends by itself
#include "platform/child_process.h"
#include "platform/command_line.h"

#include <future>
#include <string>

namespace {

using namespace tolvane::platform;

int echo(int status) {
    char buffer[4096];
    while (const size_t got = read_standard_input(buffer, sizeof buffer)) {
        for (size_t i = 0; i < got; ++i) {
            if (buffer[i] >= 'a' && buffer[i] <= 'z')
                buffer[i] = char(buffer[i] - 'a' + 'A');
        }
        if (!write_standard_output(std::string_view(buffer, got)))
            return 100;
    }
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> arguments = command_arguments(argc, argv);
    if (arguments.empty())
        return 99;
    const std::string& mode = arguments[0];
    if (mode == "echo" && arguments.size() == 2)
        return echo(std::stoi(arguments[1]));
    if (mode == "quit" && arguments.size() == 2)
        return std::stoi(arguments[1]);
    if (mode == "arguments") {
        std::string back;
        for (size_t i = 1; i < arguments.size(); ++i)
            back += arguments[i] + '\0';
        return write_standard_output(back) ? 0 : 100;
    }
    if (mode == "hold") {
        if (!write_standard_output("ready"))
            return 100;
        std::promise<void> never;
        never.get_future().wait();
    }
    return 99;
}
