#pragma once

#include "platform/console_stop.h"

namespace tolvane::platform {

// The console's event (CTRL_C_EVENT ...) as a stop request; none for one that is not.
ConsoleStop console_stop_of(unsigned long event);

// What the handler the ConsoleStops installs answers the system for an event: true when the
// program took it, false to leave it to the system's own answer (which ends the program). Here
// for the tests, which cannot make every event.
bool answer_console_event(unsigned long event);

}  // namespace tolvane::platform
