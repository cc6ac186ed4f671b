// Child processes on POSIX systems: what they inherit (descriptors, process group, blocked
// signals, SIGPIPE), that a write after their end changes nothing of this process's signals, and
// that the destructor leaves no zombie.
#include "platform/child_process.h"

#include "platform/utf8_paths.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <sstream>

#include "test_support.h"

namespace tolvane::platform {
namespace {

std::string read_all(ChildProcess& child) {
    std::string bytes;
    char buffer[4096];
    while (const size_t got = child.read(buffer, sizeof buffer))
        bytes.append(buffer, got);
    return bytes;
}

// The probe's report, as "name" -> "value".
std::map<std::string, std::string> probe_report(ChildProcess& child) {
    std::istringstream lines(read_all(child));
    std::map<std::string, std::string> report;
    for (std::string line; std::getline(lines, line);) {
        const size_t colon = line.find(':');
        if (colon != std::string::npos)
            report[line.substr(0, colon)] = line.substr(colon + 1);
    }
    return report;
}

// A signal disposition set for the test's length.
class Disposition {
  public:
    Disposition(int signal, void (*handler)(int)) : signal_(signal) {
        struct sigaction set {};
        set.sa_handler = handler;
        sigemptyset(&set.sa_mask);
        ::sigaction(signal, &set, &previous_);
    }
    ~Disposition() { ::sigaction(signal_, &previous_, nullptr); }

  private:
    int signal_;
    struct sigaction previous_ {};
};

void (*disposition_of(int signal))(int) {
    struct sigaction current {};
    ::sigaction(signal, nullptr, &current);
    return current.sa_handler;
}

// Descriptors this process opened without close-on-exec (a file, a pipe) and with it stay here;
// the child has its two pipes and the standard error it shares with this process (when this
// process has one), in a group of its own, with nothing blocked that this thread blocks and
// SIGPIPE at its default although it is ignored here.
TEST(ChildProcessInheritance, OnlyItsStandardStreamsAndAFreshStart) {
    const testing::TempDir tmp;
    testing::write_file(tmp / "open.txt", "x");
    const int file = ::open((tmp / "open.txt").c_str(), O_RDONLY);
    const int closed_on_exec = ::open((tmp / "open.txt").c_str(), O_RDONLY | O_CLOEXEC);
    int pipe_ends[2];
    ASSERT_EQ(::pipe(pipe_ends), 0);
    ASSERT_GE(file, 0);
    ASSERT_GE(closed_on_exec, 0);

    sigset_t blocked, previous;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGINT);
    sigaddset(&blocked, SIGUSR2);
    ::pthread_sigmask(SIG_BLOCK, &blocked, &previous);
    std::map<std::string, std::string> report;
    long pid = 0;
    {
        const Disposition ignored(SIGPIPE, SIG_IGN);
        ChildProcess child = ChildProcess::start(PROCESS_PROBE, {});
        pid = child.id();
        child.close_input();
        report = probe_report(child);
        EXPECT_EQ(child.wait(), 0);
    }
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    for (const int fd : {file, closed_on_exec, pipe_ends[0], pipe_ends[1]})
        ::close(fd);

    const bool has_error = ::fcntl(STDERR_FILENO, F_GETFD) != -1;
    EXPECT_EQ(report["descriptors"], has_error ? " 0 1 2" : " 0 1");
    EXPECT_EQ(report["pid"], " " + std::to_string(pid));
    EXPECT_EQ(report["group"], report["pid"]) << "a process group of its own";
    EXPECT_NE(report["group"], " " + std::to_string(::getpgrp()));
    EXPECT_EQ(report["blocked"], "");
    EXPECT_EQ(report["sigpipe"], " default");
}

// With SIGPIPE at its default, a write to a child that is gone would end this process: it
// fails instead, the disposition is as it was and no SIGPIPE is left pending.
TEST(ChildProcessWrite, LeavesNoSigpipeAndTheDispositionAsItWas) {
    const Disposition by_default(SIGPIPE, SIG_DFL);
    ChildProcess child = ChildProcess::start(path_from_utf8(ECHO_CHILD), {"quit", "0"});
    ASSERT_EQ(child.wait(), 0);
    EXPECT_FALSE(child.write("after its end"));
    EXPECT_EQ(disposition_of(SIGPIPE), SIG_DFL);
    sigset_t pending;
    sigpending(&pending);
    EXPECT_EQ(sigismember(&pending, SIGPIPE), 0);
    sigset_t mask;
    ::pthread_sigmask(SIG_BLOCK, nullptr, &mask);
    EXPECT_EQ(sigismember(&mask, SIGPIPE), 0) << "SIGPIPE left blocked in this thread";
}

// The destructor of a child that would never end kills it and reaps it: it is no child of this
// process any more (a zombie still would be).
TEST(ChildProcessDestructor, KillsAndReapsARunningChild) {
    pid_t pid = 0;
    {
        ChildProcess child = ChildProcess::start(path_from_utf8(ECHO_CHILD), {"hold"});
        pid = pid_t(child.id());
        char ready[5];
        size_t got = 0;
        while (got < sizeof ready) {
            const size_t more = child.read(ready + got, sizeof ready - got);
            ASSERT_GT(more, 0u);
            got += more;
        }
    }
    int status = 0;
    EXPECT_EQ(::waitpid(pid, &status, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

}  // namespace
}  // namespace tolvane::platform
