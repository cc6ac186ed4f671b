#pragma once

#include <functional>
#include <memory>

namespace tolvane::platform {

// How the console asked the program to stop. The numbers are the POSIX signals' own, so that an
// exit status of 128 + the number reads the same on every system.
enum class ConsoleStop : int {
    none = 0,
    hang_up = 1,     // SIGHUP; Windows: the console closed
    interrupt = 2,   // SIGINT; Windows: Control+C or Control+Break
    terminate = 15,  // SIGTERM; Windows: the user logging off, the system shutting down
};

// Holds the console's stop requests back from the moment it is made, so that none ends the
// program or interrupts it at an awkward point: a StopOnConsole takes them, and one that comes
// while none is watching waits for the next. Made first thing in main, before any thread starts
// (on POSIX systems each thread inherits the blocked signals), and only one at a time. A request
// the program was started ignoring stays ignored: the SIGINT of a background job of a
// non-interactive shell, the SIGHUP under nohup, and on Windows the Control+C of a process group
// started without it.
class ConsoleStops {
  public:
    ConsoleStops();
    ~ConsoleStops();
    ConsoleStops(const ConsoleStops&) = delete;
    ConsoleStops& operator=(const ConsoleStops&) = delete;

    struct Held;  // each system's own

  private:
    friend class StopOnConsole;
    std::unique_ptr<Held> held_;
};

// While it lives, the first stop request from the console calls `stop`, once, on a thread that
// is not interrupted for it (a watcher of its own on POSIX systems, the system's own on Windows;
// for a request that came before, the one making this). Later requests change nothing. On
// Windows the system ends the program as soon as it has been told that the console closed: that
// answer waits until the ConsoleStops is gone, so that the stop has done its work first.
class StopOnConsole {
  public:
    StopOnConsole(const ConsoleStops& stops, std::function<void()> stop);
    ~StopOnConsole();
    StopOnConsole(const StopOnConsole&) = delete;
    StopOnConsole& operator=(const StopOnConsole&) = delete;

    // The request that called `stop`, or none.
    ConsoleStop received() const;

    struct Watch;  // each system's own

  private:
    std::unique_ptr<Watch> watch_;
};

}  // namespace tolvane::platform
