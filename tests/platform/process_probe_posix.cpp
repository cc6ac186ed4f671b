// A child for the POSIX tests: writes what it inherited, one line each:
//   descriptors: the open descriptors below 1024
//   group: its process group / pid: its process id
//   blocked: the signals below 32 blocked in it / sigpipe: "default" or "other"
#include "platform/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <string>

int main() {
    std::string report = "descriptors:";
    for (int fd = 0; fd < 1024; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1)
            report += " " + std::to_string(fd);
    }
    report += "\ngroup: " + std::to_string(::getpgrp());
    report += "\npid: " + std::to_string(::getpid());
    sigset_t blocked;
    ::pthread_sigmask(SIG_BLOCK, nullptr, &blocked);
    report += "\nblocked:";
    for (int signal = 1; signal < 32; ++signal) {
        if (sigismember(&blocked, signal) == 1)
            report += " " + std::to_string(signal);
    }
    struct sigaction sigpipe {};
    ::sigaction(SIGPIPE, nullptr, &sigpipe);
    report += std::string("\nsigpipe: ") + (sigpipe.sa_handler == SIG_DFL ? "default" : "other");
    report += "\n";
    return tolvane::platform::write_standard_output(report) ? 0 : 1;
}
