// The batch command as a user meets it: its usage and errors in the user's language, and how it
// ends when told to stop (SIGINT or SIGTERM stops the run as the window's Stop does, the summary
// of what was done is printed, and the exit status says which signal it was).
#include "../core/fixtures.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <sstream>

namespace tolvane::testing {
namespace {

struct Pipe {
    int read = -1;
    int write = -1;
    Pipe() {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0)
            throw std::runtime_error(std::strerror(errno));
        read = fds[0];
        write = fds[1];
    }
    ~Pipe() {
        close_read();
        close_write();
    }
    void close_read() {
        if (read >= 0)
            ::close(read);
        read = -1;
    }
    void close_write() {
        if (write >= 0)
            ::close(write);
        write = -1;
    }
};

// Fills the pipe to the brim, so the next write into it blocks until the test reads.
std::string fill(const Pipe& pipe) {
    ::fcntl(pipe.write, F_SETPIPE_SZ, 4096);
    ::fcntl(pipe.write, F_SETFL, O_NONBLOCK);
    std::string written;
    const std::string block(256, '-');
    while (true) {
        const ssize_t n = ::write(pipe.write, block.data(), block.size());
        if (n <= 0)
            break;
        written.append(block, 0, static_cast<size_t>(n));
    }
    ::fcntl(pipe.write, F_SETFL, 0);
    return written;
}

std::string read_line(int fd) {
    std::string line;
    char c = 0;
    while (::read(fd, &c, 1) == 1 && c != '\n')
        line += c;
    return line;
}

std::string read_all(int fd) {
    std::string all;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
        all.append(buffer, static_cast<size_t>(n));
    return all;
}

// Whether a thread of the process waits to write into a full pipe.
bool blocked_writing(pid_t pid) {
    const fs::path tasks = "/proc/" + std::to_string(pid) + "/task";
    std::error_code ec;
    for (const auto& task : fs::directory_iterator(tasks, ec)) {
        std::ifstream wchan(task.path() / "wchan");
        std::string where;
        std::getline(wchan, where);
        if (where.find("pipe_write") != std::string::npos)
            return true;
    }
    return false;
}

// One lane converts the first file and then blocks writing its progress line into a full pipe:
// the run can go no further until the test reads, so the signal lands after the first file and
// before the second whatever the machine's speed.
TEST(BatchCommand, AStopSignalEndsTheRunWithItsSummaryAndTheSignalsStatus) {
    for (const auto& [signal, status] : {std::pair{SIGTERM, 143}, std::pair{SIGINT, 130}}) {
        TempDir src, dst;
        for (int i = 0; i < 5; ++i)
            gradient(64, 48).pngsave((src / ("f" + std::to_string(i) + ".png")).c_str());
        Pipe out, err;
        const std::string filler = fill(out);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::signal(SIGINT, SIG_DFL);
            ::dup2(out.write, 1);
            ::dup2(err.write, 2);
            ::setenv("LC_ALL", "C", 1);
            ::execl(TOLVANE_BATCH, TOLVANE_BATCH, "--jobs", "1", src.str().c_str(),
                    dst.str().c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        out.close_write();
        err.close_write();
        // Blocked signals come first thing in main, so by then the signal cannot kill it. The
        // child shows that state only through /proc, so it is looked at until it holds; the
        // bound turns a kernel that does not tell into a failure instead of a hang.
        bool blocked = false;
        for (int look = 0; look < 60'000 && !blocked; ++look) {
            blocked = blocked_writing(child);
            if (!blocked && waitpid(child, nullptr, WNOHANG) != 0)
                break;
            if (!blocked)
                ::usleep(1000);
        }
        if (!blocked) {
            ::kill(child, SIGKILL);
            ::waitpid(child, nullptr, 0);
            FAIL() << "tolvane-batch never blocked on its full output pipe";
        }
        ::kill(child, signal);
        // Said once the run has been told to stop; only then can the lane go on.
        EXPECT_EQ(read_line(err.read), "tolvane-batch: Stopping...");
        const std::string output = read_all(out.read);
        int wait_status = 0;
        ::waitpid(child, &wait_status, 0);
        ASSERT_TRUE(WIFEXITED(wait_status)) << signal;
        EXPECT_EQ(WEXITSTATUS(wait_status), status);
        EXPECT_EQ(read_all(err.read), "");

        ASSERT_EQ(output.rfind(filler, 0), 0u);
        std::istringstream lines(output.substr(filler.size()));
        std::string line;
        std::getline(lines, line);
        EXPECT_EQ(line.rfind("[1/5] f", 0), 0u) << line;
        const std::string source = line.substr(6);  // "[1/5] " and the name
        const std::string written = source.substr(0, source.size() - 3) + "jpg";
        std::getline(lines, line);
        EXPECT_EQ(line, "Stopped after 1 of 5 image(s).");
        std::getline(lines, line);
        EXPECT_EQ(line, "1 image(s) processed.");
        EXPECT_EQ(dst.names(), std::vector<std::string>{written});
    }
}

struct Result {
    int status = -1;
    std::string out;
    std::string err;
};

Result run_batch(const std::string& locale, const std::vector<std::string>& args) {
    const TempDir files;
    std::string command = "LC_ALL=" + locale + " '" + std::string(TOLVANE_BATCH) + "'";
    for (const auto& arg : args)
        command += " '" + arg + "'";
    command += " > " + (files / "out").string() + " 2> " + (files / "err").string();
    const int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_file(files / "out"),
            read_file(files / "err")};
}

TEST(BatchCommand, UsageAndOptionErrorsSpeakTheDetectedLanguage) {
    const struct {
        const char* locale;
        const char* usage;
        const char* error;
    } cases[] = {
        {"fr_FR.UTF-8", "Usage : tolvane-batch [options] SRC [DST]\nConvertit chaque image",
         "tolvane-batch: option inconnue --frobnicate\nUsage : tolvane-batch"},
        {"C", "Usage: tolvane-batch [options] SRC [DST]\nConverts every image",
         "tolvane-batch: unknown option --frobnicate\nUsage: tolvane-batch"},
    };
    for (const auto& c : cases) {
        const Result help = run_batch(c.locale, {"--help"});
        EXPECT_EQ(help.status, 0);
        EXPECT_EQ(help.out.rfind(c.usage, 0), 0u) << help.out;
        const Result bad = run_batch(c.locale, {"--frobnicate", "x"});
        EXPECT_EQ(bad.status, 2);
        EXPECT_EQ(bad.out, "");
        EXPECT_EQ(bad.err.rfind(c.error, 0), 0u) << bad.err;
    }
}

}  // namespace
}  // namespace tolvane::testing
