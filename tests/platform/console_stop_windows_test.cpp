// The console's stops on Windows: Control+C and Control+Break, the console closed, the user
// logging off and the system shutting down, each told to the handler the ConsoleStops installs.
// Most are asked of that handler directly, as the system asks it, since a test cannot close its
// console or log off; Control+C is also sent for real, to a console of the test's own.
#include "platform/console_stop.h"

#include "platform/windows/console_events.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>

namespace tolvane::platform {
namespace {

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
    int calls() {
        const std::lock_guard lock(mutex);
        return count;
    }
};

TEST(ConsoleStop, EachEventIsTheStopItStandsFor) {
    const struct {
        DWORD event;
        ConsoleStop stop;
    } cases[] = {
        {CTRL_C_EVENT, ConsoleStop::interrupt},        {CTRL_BREAK_EVENT, ConsoleStop::interrupt},
        {CTRL_CLOSE_EVENT, ConsoleStop::hang_up},      {CTRL_LOGOFF_EVENT, ConsoleStop::terminate},
        {CTRL_SHUTDOWN_EVENT, ConsoleStop::terminate}, {99, ConsoleStop::none},
    };
    for (const auto& c : cases)
        EXPECT_EQ(console_stop_of(c.event), c.stop) << c.event;
}

TEST(ConsoleStop, TheFirstInterruptStopsOnceAndTheProgramGoesOn) {
    const ConsoleStops stops;
    StopCalls calls;
    const StopOnConsole watch(stops, calls.stop());
    EXPECT_TRUE(answer_console_event(CTRL_BREAK_EVENT));
    EXPECT_EQ(calls.calls(), 1);
    EXPECT_EQ(watch.received(), ConsoleStop::interrupt);
    EXPECT_TRUE(answer_console_event(CTRL_C_EVENT));
    EXPECT_EQ(calls.calls(), 1);
    EXPECT_EQ(watch.received(), ConsoleStop::interrupt);
}

TEST(ConsoleStop, AnInterruptBeforeTheWatchIsTakenWhenItStarts) {
    const ConsoleStops stops;
    EXPECT_TRUE(answer_console_event(CTRL_C_EVENT));
    EXPECT_TRUE(answer_console_event(CTRL_BREAK_EVENT));
    StopCalls calls;
    {
        const StopOnConsole watch(stops, calls.stop());
        EXPECT_EQ(calls.calls(), 1);
        EXPECT_EQ(watch.received(), ConsoleStop::interrupt);
    }
    // Taken: the next watch starts with none.
    StopCalls next;
    const StopOnConsole watch(stops, next.stop());
    EXPECT_EQ(next.calls(), 0);
    EXPECT_EQ(watch.received(), ConsoleStop::none);
}

// The system ends the program as soon as the handler answers a closed console, a log-off or a
// shutdown: the answer waits until the program is done with its stop.
TEST(ConsoleStop, TheAnswerToAClosedConsoleWaitsUntilTheProgramIsDone) {
    for (const DWORD event : {CTRL_CLOSE_EVENT, CTRL_LOGOFF_EVENT, CTRL_SHUTDOWN_EVENT}) {
        auto stops = std::make_unique<ConsoleStops>();
        StopCalls calls;
        std::atomic<bool> answered{false};
        std::thread system;
        {
            const StopOnConsole watch(*stops, calls.stop());
            system = std::thread([&] { answered = answer_console_event(event); });
            calls.wait();
            EXPECT_EQ(watch.received(), console_stop_of(event));
        }
        EXPECT_FALSE(answered) << event;
        stops.reset();
        system.join();
        EXPECT_TRUE(answered) << event;
        EXPECT_EQ(calls.calls(), 1);
    }
}

// With no ConsoleStops the system's own answer applies (the program ends), as before main.
TEST(ConsoleStop, NothingIsTakenWithoutTheStopsHeld) {
    EXPECT_FALSE(answer_console_event(CTRL_C_EVENT));
    EXPECT_FALSE(answer_console_event(CTRL_CLOSE_EVENT));
}

// A real Control+C, generated on a console of the child's own so that no other program sharing
// the test's console receives it.
TEST(ConsoleStopDeathTest, AControlCFromTheConsoleReachesTheWatch) {
    EXPECT_EXIT(
        {
            ::FreeConsole();
            if (!::AllocConsole())
                std::_Exit(3);
            ::SetConsoleCtrlHandler(nullptr, FALSE);  // whatever the test was started with
            const ConsoleStops stops;
            StopCalls calls;
            ConsoleStop received = ConsoleStop::none;
            {
                const StopOnConsole watch(stops, calls.stop());
                if (!::GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0))
                    std::_Exit(4);
                calls.wait();
                received = watch.received();
            }
            std::_Exit(128 + static_cast<int>(received));
        },
        ::testing::ExitedWithCode(130), "");
}

}  // namespace
}  // namespace tolvane::platform
