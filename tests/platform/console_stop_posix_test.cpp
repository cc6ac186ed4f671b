// The console's stops on POSIX systems: SIGINT, SIGTERM and SIGHUP, sent to the process as a
// terminal or a `kill` sends them. Each case runs in a child process of its own (a death test),
// since the signals stay blocked in the process that held them.
#include "platform/console_stop.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace tolvane::platform {
namespace {

// Counts the calls of a watch's stop and lets the test wait for the first.
struct StopCalls {
    std::mutex mutex;
    std::condition_variable changed;
    int count = 0;

    std::function<void()> stop() {
        return [this] {
            const std::lock_guard lock(mutex);
            ++count;
            changed.notify_all();
        };
    }
    void wait() {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return count > 0; });
    }
};

// In the child: holds the stops, sends the `before` signals before the watch starts, the `during`
// ones after and the `later` ones once its stop was called, and ends with 128 + what the watch
// received (or 1 when its stop was not called exactly once).
[[noreturn]] void stop_with(const std::vector<int>& ignored, const std::vector<int>& before,
                            const std::vector<int>& during, const std::vector<int>& later = {}) {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP})
        ::signal(signal, SIG_DFL);
    for (const int signal : ignored)
        ::signal(signal, SIG_IGN);
    const ConsoleStops stops;
    for (const int signal : before)
        ::kill(::getpid(), signal);
    StopCalls calls;
    ConsoleStop received = ConsoleStop::none;
    {
        const StopOnConsole watch(stops, calls.stop());
        for (const int signal : during)
            ::kill(::getpid(), signal);
        calls.wait();
        for (const int signal : later)
            ::kill(::getpid(), signal);
        received = watch.received();
    }
    std::_Exit(calls.count == 1 ? 128 + static_cast<int>(received) : 1);
}

TEST(ConsoleStopDeathTest, EachSignalStopsAndIsTold) {
    const struct {
        int signal;
        ConsoleStop stop;
    } cases[] = {
        {SIGINT, ConsoleStop::interrupt},
        {SIGTERM, ConsoleStop::terminate},
        {SIGHUP, ConsoleStop::hang_up},
    };
    for (const auto& c : cases) {
        const int status = 128 + static_cast<int>(c.stop);
        EXPECT_EXIT(stop_with({}, {}, {c.signal}), ::testing::ExitedWithCode(status), "")
            << "while watching: " << c.signal;
        // Held meanwhile, neither ending the program nor lost.
        EXPECT_EXIT(stop_with({}, {c.signal}, {}), ::testing::ExitedWithCode(status), "")
            << "before watching: " << c.signal;
    }
}

// A background job of a non-interactive shell starts with SIGINT ignored, and nohup starts its
// command with SIGHUP ignored: such a signal must not stop the run. It was sent first, so had it
// been held it would be taken first.
TEST(ConsoleStopDeathTest, ASignalIgnoredFromTheStartStaysIgnored) {
    for (const int signal : {SIGINT, SIGHUP}) {
        EXPECT_EXIT(stop_with({signal}, {signal, SIGTERM}, {}),
                    ::testing::ExitedWithCode(128 + SIGTERM), "")
            << signal;
    }
}

TEST(ConsoleStopDeathTest, OnlyTheFirstRequestStops) {
    EXPECT_EXIT(stop_with({}, {}, {SIGTERM}, {SIGINT, SIGHUP, SIGINT}),
                ::testing::ExitedWithCode(128 + SIGTERM), "");
}

}  // namespace
}  // namespace tolvane::platform
