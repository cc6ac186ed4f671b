#include "platform/console_output.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace tolvane::platform {
namespace {

// `tolvane-batch … | head -1`: once the reader is gone, a write fails and the program goes on.
// In a child process, since without the console output's care SIGPIPE would end it.
TEST(ConsoleOutputDeathTest, AWriteIntoAPipeWithoutReaderFailsAndTheProgramGoesOn) {
    EXPECT_EXIT(
        {
            ::signal(SIGPIPE, SIG_DFL);
            const ConsoleOutput output;
            int fds[2];
            if (::pipe(fds) != 0)
                std::_Exit(3);
            ::close(fds[0]);
            const bool refused = ::write(fds[1], "x", 1) == -1 && errno == EPIPE;
            std::_Exit(refused ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace tolvane::platform
