#include "platform/console_stop.h"

#include "platform/windows/console_events.h"

#include <windows.h>

#include <condition_variable>
#include <mutex>
#include <utility>

namespace tolvane::platform {

// The console's events come on a thread the system makes for each; they are kept in one place
// the handler finds, which is never destroyed, since the system may call the handler while the
// program ends.
struct ConsoleStops::Held {};

struct StopOnConsole::Watch {
    std::function<void()> stop;
    ConsoleStop received = ConsoleStop::none;
};

namespace {

struct ConsoleRequests {
    std::mutex mutex;
    std::condition_variable changed;
    bool held = false;                        // a ConsoleStops lives
    ConsoleStop pending = ConsoleStop::none;  // came while nothing watched
    StopOnConsole::Watch* watch = nullptr;
};

ConsoleRequests& requests() {
    static ConsoleRequests* const requests = new ConsoleRequests;
    return *requests;
}

// Called with the lock held, so that the watch cannot go meanwhile.
void take(StopOnConsole::Watch& watch, ConsoleStop request) {
    if (watch.received != ConsoleStop::none)
        return;
    watch.received = request;
    watch.stop();
}

BOOL WINAPI on_console_event(DWORD event) {
    return answer_console_event(event) ? TRUE : FALSE;
}

}  // namespace

ConsoleStop console_stop_of(unsigned long event) {
    switch (event) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
            return ConsoleStop::interrupt;
        case CTRL_CLOSE_EVENT:
            return ConsoleStop::hang_up;
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT:
            return ConsoleStop::terminate;
        default:
            return ConsoleStop::none;
    }
}

bool answer_console_event(unsigned long event) {
    const ConsoleStop request = console_stop_of(event);
    if (request == ConsoleStop::none)
        return false;
    ConsoleRequests& r = requests();
    std::unique_lock lock(r.mutex);
    if (!r.held)
        return false;  // the system's own answer: the program ends
    if (r.watch != nullptr)
        take(*r.watch, request);
    else if (r.pending == ConsoleStop::none)
        r.pending = request;
    // Past a Control+C or Control+Break the program goes on; past the others the system ends it
    // as soon as this returns.
    if (request != ConsoleStop::interrupt)
        r.changed.wait(lock, [&] { return !r.held; });
    return true;
}

ConsoleStops::ConsoleStops() {
    ConsoleRequests& r = requests();
    {
        const std::lock_guard lock(r.mutex);
        r.held = true;
        r.pending = ConsoleStop::none;
    }
    // Once for the program: the handler stays, as removing it could wait for one in progress.
    static const bool installed = ::SetConsoleCtrlHandler(on_console_event, TRUE) != 0;
    (void)installed;
}

ConsoleStops::~ConsoleStops() {
    ConsoleRequests& r = requests();
    const std::lock_guard lock(r.mutex);
    r.held = false;
    r.changed.notify_all();
}

StopOnConsole::StopOnConsole(const ConsoleStops&, std::function<void()> stop)
    : watch_(std::make_unique<Watch>()) {
    watch_->stop = std::move(stop);
    ConsoleRequests& r = requests();
    const std::lock_guard lock(r.mutex);
    r.watch = watch_.get();
    if (r.pending != ConsoleStop::none)
        take(*watch_, std::exchange(r.pending, ConsoleStop::none));
}

StopOnConsole::~StopOnConsole() {
    ConsoleRequests& r = requests();
    const std::lock_guard lock(r.mutex);
    r.watch = nullptr;
}

ConsoleStop StopOnConsole::received() const {
    const std::lock_guard lock(requests().mutex);
    return watch_->received;
}

}  // namespace tolvane::platform
