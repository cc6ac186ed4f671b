#include "platform/console_stop.h"

#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <thread>

namespace tolvane::platform {

// The signals are blocked in every thread and taken by one watcher thread with sigwait, so no
// handler ever runs in the middle of something else.
struct ConsoleStops::Held {
    sigset_t set;
};

namespace {

// Our own signal to the watcher: its StopOnConsole is going.
constexpr int watch_over = SIGUSR1;

bool ignored_from_the_start(int signal) {
    struct sigaction current {};
    return sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

}  // namespace

ConsoleStops::ConsoleStops() : held_(std::make_unique<Held>()) {
    sigemptyset(&held_->set);
    for (const int signal : {SIGINT, SIGHUP}) {
        if (!ignored_from_the_start(signal))
            sigaddset(&held_->set, signal);
    }
    sigaddset(&held_->set, SIGTERM);
    sigaddset(&held_->set, watch_over);
    pthread_sigmask(SIG_BLOCK, &held_->set, nullptr);
}

// The signals stay blocked: one that comes while the program ends must not end it by another
// status than its own.
ConsoleStops::~ConsoleStops() = default;

struct StopOnConsole::Watch {
    std::atomic<bool> over{false};
    std::atomic<int> received{0};
    std::thread watcher;  // last, so it starts once the flags exist
};

StopOnConsole::StopOnConsole(const ConsoleStops& stops, std::function<void()> stop)
    : watch_(std::make_unique<Watch>()) {
    const sigset_t* set = &stops.held_->set;
    Watch& watch = *watch_;
    watch.watcher = std::thread([&watch, set, stop = std::move(stop)] {
        while (!watch.over) {
            int signal = 0;
            if (sigwait(set, &signal) != 0 || signal == watch_over)
                continue;
            int none = 0;
            if (watch.received.compare_exchange_strong(none, signal))
                stop();
        }
    });
}

StopOnConsole::~StopOnConsole() {
    watch_->over = true;
    pthread_kill(watch_->watcher.native_handle(), watch_over);
    watch_->watcher.join();
}

ConsoleStop StopOnConsole::received() const {
    return static_cast<ConsoleStop>(watch_->received.load());
}

}  // namespace tolvane::platform
