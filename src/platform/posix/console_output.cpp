/*
 * Ignores SIGPIPE process-wide, so that a write to a closed pipe fails with EPIPE instead.
 */
#include "platform/console_output.h"

#include <signal.h>

namespace tolvane::platform {

struct ConsoleOutput::Streams {};

ConsoleOutput::ConsoleOutput() {
    ::signal(SIGPIPE, SIG_IGN);
}

ConsoleOutput::~ConsoleOutput() = default;

}  // namespace tolvane::platform
