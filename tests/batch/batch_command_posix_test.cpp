// How the batch command ends when told to stop (SIGINT, SIGTERM or SIGHUP stops the run as the
// window's Stop does, the summary of what was done is printed, and the exit status says which
// signal it was), and when its output pipe loses its reader: POSIX signals and pipes. And names
// that are bytes, not text, with control characters in them, which only POSIX file systems hold.
#include "../core/fixtures.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "platform/utf8_paths.h"
#include "program_run.h"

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

// Tells when a file is put in place in a folder. Outputs are linked or renamed in whole, so the
// first event naming a file that is not hidden is a finished output.
class FolderWatch {
  public:
    explicit FolderWatch(const fs::path& folder) : fd_(::inotify_init1(IN_CLOEXEC)) {
        if (fd_ < 0 || ::inotify_add_watch(fd_, folder.c_str(), IN_CREATE | IN_MOVED_TO) < 0)
            throw std::runtime_error(std::strerror(errno));
    }
    ~FolderWatch() { ::close(fd_); }
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;

    // Waits for such a file; false when `hangup` (a pipe the child alone writes into) speaks or
    // closes first, as it does when the child ends.
    bool wait_for_file(int hangup) const {
        alignas(inotify_event) char buffer[4096];
        while (true) {
            pollfd fds[2] = {{fd_, POLLIN, 0}, {hangup, POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0) {
                if (errno == EINTR)
                    continue;
                return false;
            }
            if (fds[1].revents != 0)
                return false;
            const ssize_t n = ::read(fd_, buffer, sizeof buffer);
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if (event->len > 0 && event->name[0] != '.')
                    return true;
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
    }

  private:
    int fd_;
};

// tolvane-batch started with `arguments`, printing into `out` and `err`, in the C locale and with
// the stop signals at their defaults; the test keeps the pipes' read ends. -1 if it cannot fork.
pid_t start_batch(Pipe& out, Pipe& err, const std::vector<std::string>& arguments) {
    // Made before the fork: the child of a process with threads may not allocate.
    std::vector<char*> argv{const_cast<char*>(TOLVANE_BATCH)};
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        ::signal(SIGINT, SIG_DFL);
        ::signal(SIGHUP, SIG_DFL);
        ::dup2(out.write, 1);
        ::dup2(err.write, 2);
        ::setenv("LC_ALL", "C", 1);
        ::execv(TOLVANE_BATCH, argv.data());
        _exit(127);
    }
    out.close_write();
    err.close_write();
    return child;
}

// One lane converts the first file and then blocks writing its progress line into a full pipe:
// the run can go no further until the test reads, so the signal lands after the first file and
// before the second whatever the machine's speed.
TEST(BatchCommand, AStopSignalEndsTheRunWithItsSummaryAndTheSignalsStatus) {
    for (const auto& [signal, status] :
         {std::pair{SIGTERM, 143}, std::pair{SIGINT, 130}, std::pair{SIGHUP, 129}}) {
        TempDir src, dst, reports;
        const std::string report = (reports / "run.json").string();
        for (int i = 0; i < 5; ++i)
            gradient(64, 48).pngsave(
                platform::utf8_of(src / ("f" + std::to_string(i) + ".png")).c_str());
        Pipe out, err;
        const std::string filler = fill(out);
        const FolderWatch outputs(dst.path());
        const pid_t child =
            start_batch(out, err, {"--jobs", "1", "--report", report, src.str(), dst.str()});
        ASSERT_GE(child, 0);
        // Once the first output is in place, signals were long blocked (first thing in main) and
        // the lane is bound for the full pipe, where it stays until the test reads.
        if (!outputs.wait_for_file(err.read)) {
            ::kill(child, SIGKILL);
            ::waitpid(child, nullptr, 0);
            FAIL() << "tolvane-batch ended or spoke before placing its first output";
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
        // The report is written all the same, and tells what the stop left undone.
        const std::string json = read_file(report);
        EXPECT_NE(json.find("\"stopped\": true,"), std::string::npos) << json;
        EXPECT_NE(json.find("\"written\": 1,"), std::string::npos) << json;
        EXPECT_NE(json.find("\"stopped\": 4,"), std::string::npos) << json;
        EXPECT_NE(json.find("\"path\": \"" + (dst / written).string() + "\""), std::string::npos)
            << json;
    }
}

// The same stop with the lanes in two worker processes: the run tells them to stop, waits for
// them, and what they had placed is what it counts; nothing half-written is left behind.
TEST(BatchCommand, AStopReachesTheWorkerProcessesAndLeavesOnlyWholeOutputs) {
    TempDir src, dst;
    for (int i = 0; i < 8; ++i)
        gradient(64, 48).pngsave(
            platform::utf8_of(src / ("f" + std::to_string(i) + ".png")).c_str());
    Pipe out, err;
    const std::string filler = fill(out);
    const FolderWatch outputs(dst.path());
    const pid_t child =
        start_batch(out, err, {"--jobs", "2", "--processes", "2", src.str(), dst.str()});
    ASSERT_GE(child, 0);
    if (!outputs.wait_for_file(err.read)) {
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        FAIL() << "tolvane-batch ended or spoke before placing its first output";
    }
    ::kill(child, SIGINT);
    EXPECT_EQ(read_line(err.read), "tolvane-batch: Stopping...");
    const std::string output = read_all(out.read);
    int wait_status = 0;
    ::waitpid(child, &wait_status, 0);
    ASSERT_TRUE(WIFEXITED(wait_status));
    EXPECT_EQ(WEXITSTATUS(wait_status), 130);
    EXPECT_EQ(read_all(err.read), "");

    ASSERT_EQ(output.rfind(filler, 0), 0u);
    std::istringstream lines(output.substr(filler.size()));
    int told = 0;
    std::string line;
    while (std::getline(lines, line) && line.rfind("[", 0) == 0)
        ++told;
    EXPECT_EQ(line, "Stopped after " + std::to_string(told) + " of 8 image(s).");
    // Every file in the destination is a whole output the run counted.
    const std::vector<std::string> names = dst.names();
    EXPECT_EQ(names.size(), static_cast<size_t>(told));
    for (const std::string& name : names) {
        EXPECT_NE(name[0], '.') << name;
        EXPECT_EQ(vips::VImage::new_from_file(platform::utf8_of(dst / name).c_str()).width(), 32);
    }
}

// `tolvane-batch … | head -1`: the reader of the output is gone. The progress and the summary go
// nowhere, and the run still converts every file and ends with its own status, not by SIGPIPE.
TEST(BatchCommand, AnOutputPipeWithoutReaderEndsNothingButTheProgress) {
    TempDir src, dst;
    for (int i = 0; i < 3; ++i)
        gradient(64, 48).pngsave(
            platform::utf8_of(src / ("f" + std::to_string(i) + ".png")).c_str());
    Pipe out;
    out.close_read();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::signal(SIGPIPE, SIG_DFL);
        ::dup2(out.write, 1);
        ::setenv("LC_ALL", "C", 1);
        ::execl(TOLVANE_BATCH, TOLVANE_BATCH, "--jobs", "1", src.str().c_str(), dst.str().c_str(),
                static_cast<char*>(nullptr));
        _exit(127);
    }
    out.close_write();
    int wait_status = 0;
    ::waitpid(child, &wait_status, 0);
    ASSERT_TRUE(WIFEXITED(wait_status)) << "ended by signal " << WTERMSIG(wait_status);
    EXPECT_EQ(WEXITSTATUS(wait_status), 0);
    EXPECT_EQ(dst.names(), (std::vector<std::string>{"f0.jpg", "f1.jpg", "f2.jpg"}));
}

struct Result {
    int status = -1;
    std::string out;
    std::string err;
};

Result run_batch(const std::string& locale, const std::vector<std::string>& args) {
    const TempDir files;
    const int status = run_program(
        {platform::path_from_utf8(TOLVANE_BATCH), args, files / "out", files / "err", locale});
    return {status, read_output(files / "out"), read_output(files / "err")};
}

// Names are the user's bytes: whatever they hold, each progress and error line is one line of
// plain text, and the terminal is told nothing.
TEST(BatchCommand, NamesReachTheTerminalEscaped) {
    TempDir src, dst_root;
    const std::string csi =
                          "a\xc2\x9b"
                          "2Jb",
                      raw_csi =
                          "c\x9b"
                          "2Jd",
                      rtl =
                          "e\xe2\x80\xae"
                          "gpj",
                      escape = "g\x1b]0;title\x07h";
    gradient(20, 10).pngsave(platform::utf8_of(src / (csi + ".png")).c_str());
    gradient(20, 10).pngsave(platform::utf8_of(src / (rtl + ".png")).c_str());
    write_file(src / (raw_csi + ".png"), "damaged");
    write_file(src / (escape + ".png"), "damaged");
    const fs::path dst = dst_root / "out\x9b\xe2\x80\xae";
    const Result r = run_batch("C", {"--jobs", "1", src.str(), dst.string()});
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    for (const std::string& printed : {r.out, r.err}) {
        for (const char c : printed) {
            const auto byte = static_cast<unsigned char>(c);
            EXPECT_TRUE(byte == '\n' || (byte >= 0x20 && byte < 0x7F))
                << "byte " << int(byte) << " in:\n"
                << printed;
        }
    }
    for (const std::string& line : std::vector<std::string>{
             "] a\\xc2\\x9b2Jb.png\n", "] e\\xe2\\x80\\xaegpj.png\n", "] c\\x9b2Jd.png\n",
             "\nc\\x9b2Jd.png : not a PNG", "\ng\\x1b]0;title\\x07h.png : not a PNG",
             "\nOutput: " + (dst_root / "out").string() + "\\x9b\\xe2\\x80\\xae\n"}) {
        EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
    }
}

}  // namespace
}  // namespace tolvane::testing
