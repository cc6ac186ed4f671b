// The batch command as a user meets it: its usage and errors in the user's language, and how it
// ends when told to stop (SIGINT, SIGTERM or SIGHUP stops the run as the window's Stop does, the
// summary of what was done is printed, and the exit status says which signal it was).
#include "../core/fixtures.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>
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

// One lane converts the first file and then blocks writing its progress line into a full pipe:
// the run can go no further until the test reads, so the signal lands after the first file and
// before the second whatever the machine's speed.
TEST(BatchCommand, AStopSignalEndsTheRunWithItsSummaryAndTheSignalsStatus) {
    for (const auto& [signal, status] :
         {std::pair{SIGTERM, 143}, std::pair{SIGINT, 130}, std::pair{SIGHUP, 129}}) {
        TempDir src, dst;
        for (int i = 0; i < 5; ++i)
            gradient(64, 48).pngsave((src / ("f" + std::to_string(i) + ".png")).c_str());
        Pipe out, err;
        const std::string filler = fill(out);
        const FolderWatch outputs(dst.path());
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::signal(SIGINT, SIG_DFL);
            ::signal(SIGHUP, SIG_DFL);
            ::dup2(out.write, 1);
            ::dup2(err.write, 2);
            ::setenv("LC_ALL", "C", 1);
            ::execl(TOLVANE_BATCH, TOLVANE_BATCH, "--jobs", "1", src.str().c_str(),
                    dst.str().c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        out.close_write();
        err.close_write();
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
    }
}

// `tolvane-batch … | head -1`: the reader of the output is gone. The progress and the summary go
// nowhere, and the run still converts every file and ends with its own status, not by SIGPIPE.
TEST(BatchCommand, AnOutputPipeWithoutReaderEndsNothingButTheProgress) {
    TempDir src, dst;
    for (int i = 0; i < 3; ++i)
        gradient(64, 48).pngsave((src / ("f" + std::to_string(i) + ".png")).c_str());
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
        const char* licence;
        const char* unknown_option;
        const char* no_folder;
        const char* bad_suffix;
    } cases[] = {
        {"fr_FR.UTF-8", "Usage : tolvane-batch [options] SRC [DST]\nConvertit chaque image",
         "(GPL-3.0-or-later), sans aucune garantie.\n",
         "tolvane-batch: option inconnue --frobnicate (voir --help)\n",
         "tolvane-batch: attendu : SRC [DST] (voir --help)\n",
         "tolvane-batch: --suffix ne peut contenir ni « / » ni « \\ », ni être « . » ou « .. », "
         "reçu « /x » (voir --help)\n"},
        {"C", "Usage: tolvane-batch [options] SRC [DST]\nConverts every image",
         "(GPL-3.0-or-later), with no warranty.\n",
         "tolvane-batch: unknown option --frobnicate (see --help)\n",
         "tolvane-batch: expected SRC [DST] (see --help)\n",
         "tolvane-batch: --suffix cannot hold \"/\" or \"\\\", nor be \".\" or \"..\", got \"/x\" "
         "(see --help)\n"},
    };
    for (const auto& c : cases) {
        const Result help = run_batch(c.locale, {"--help"});
        EXPECT_EQ(help.status, 0);
        EXPECT_EQ(help.out.rfind(c.usage, 0), 0u) << help.out;
        // The licence is the last thing said.
        ASSERT_GT(help.out.size(), std::strlen(c.licence));
        EXPECT_EQ(help.out.substr(help.out.size() - std::strlen(c.licence)), c.licence) << help.out;

        // One line that says what was wrong and where to look, not the whole help, and nothing
        // made: a suffix that leaves the folder is refused before the run starts.
        const TempDir src;
        write_file(src / "a.png", "not looked at");
        const fs::path dst = src / "out";
        for (const auto& [args, error] :
             {std::pair{std::vector<std::string>{"--frobnicate", "x"}, c.unknown_option},
              std::pair{std::vector<std::string>{"--overwrite"}, c.no_folder},
              std::pair{std::vector<std::string>{"--suffix", "/x", src.str(), dst.string()},
                        c.bad_suffix}}) {
            const Result bad = run_batch(c.locale, args);
            EXPECT_EQ(bad.status, 2);
            EXPECT_EQ(bad.out, "");
            EXPECT_EQ(bad.err, error);
        }
        EXPECT_FALSE(fs::exists(dst));
    }
}

// Scales and sizes start at 1: a 0 is a mistake of the command line, told before anything runs.
TEST(BatchCommand, SizesAndScalesBelowOneAreUsageErrors) {
    TempDir src, dst_root;
    gradient(40, 30).pngsave((src / "a.png").c_str());
    const fs::path dst = dst_root / "out";
    const struct {
        std::vector<std::string> args;
        const char* error;
    } cases[] = {
        {{"--percent", "0"}, "--percent must be at least 1"},
        {{"--percent", "-5"}, "--percent must be at least 1"},
        {{"--percent", "0.5"}, "--percent must be at least 1"},
        {{"--mode", "fit", "--max", "0x0"},
         "--max expects a width and a height of at least 1, got \"0x0\""},
        {{"--mode", "fit", "--max", "0x100"},
         "--max expects a width and a height of at least 1, got \"0x100\""},
        {{"--mode", "fit", "--max", "100x0"},
         "--max expects a width and a height of at least 1, got \"100x0\""},
        {{"--mode", "pad", "--exact", "0x100"},
         "--exact expects a width and a height of at least 1, got \"0x100\""},
        {{"--mode", "pad", "--exact", "-1x100"},
         "--exact expects a width and a height of at least 1, got \"-1x100\""},
        {{"--max=100x0", "--mode", "percent"},
         "--max expects a width and a height of at least 1, got \"100x0\""},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {src.str(), dst.string()});
        const Result r = run_batch("C", args);
        EXPECT_EQ(r.status, 2) << c.error;
        EXPECT_EQ(r.out, "") << c.error;
        EXPECT_EQ(r.err, std::string("tolvane-batch: ") + c.error + " (see --help)\n");
        EXPECT_FALSE(fs::exists(dst)) << c.error;
    }
    // The smallest sizes are sizes.
    const Result smallest = run_batch("C", {"--mode", "fit", "--max", "1x1", src.str(), dst});
    EXPECT_EQ(smallest.status, 0) << smallest.out << smallest.err;
    EXPECT_EQ(load(dst / "a.jpg").width(), 1);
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
    gradient(20, 10).pngsave((src / (csi + ".png")).c_str());
    gradient(20, 10).pngsave((src / (rtl + ".png")).c_str());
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

TEST(BatchCommand, AnEstimateWithNothingConvertedSaysSoAndFails) {
    TempDir src;
    for (const char* name : {"a.png", "b.jpg", "c.webp"})
        write_file(src / name, "damaged");
    const struct {
        const char* locale;
        const char* out;
        const char* err;
    } cases[] = {
        {"C", "source: 3 images, 21 bytes\n",
         "tolvane-batch: No estimate: no image of the sample could be converted.\n"},
        {"fr_FR.UTF-8", "source : 3 images, 21 octets\n",
         "tolvane-batch: Pas d'estimation : aucune image de l'échantillon n'a pu être "
         "convertie.\n"},
    };
    for (const auto& c : cases) {
        const Result r = run_batch(c.locale, {"--estimate", src.str()});
        EXPECT_EQ(r.status, 1) << c.locale;
        EXPECT_EQ(r.out, c.out) << c.locale;
        EXPECT_EQ(r.err, c.err) << c.locale;
    }
    // One image that converts is an estimate again.
    gradient(40, 30).pngsave((src / "d.png").c_str());
    const Result r = run_batch("C", {"--estimate", src.str()});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("(sample of 1)\n"), std::string::npos) << r.out;
    EXPECT_TRUE(fs::exists(src / "d.png"));
    EXPECT_FALSE(fs::exists(src / "resized"));
}

TEST(BatchCommand, ADestinationThatCannotBeMadeIsOneLine) {
    TempDir src;
    gradient(40, 30).pngsave((src / "a.png").c_str());
    write_file(src / "file", "x");
    const std::string dst = (src / "file" / "out").string();
    const Result en = run_batch("C", {src.str(), dst});
    EXPECT_EQ(en.status, 2);
    EXPECT_EQ(en.out, "");
    EXPECT_EQ(en.err,
              "tolvane-batch: The output folder cannot be created: " + dst + ": Not a directory\n");
    const Result fr = run_batch("fr_FR.UTF-8", {src.str(), dst});
    EXPECT_EQ(fr.status, 2);
    EXPECT_EQ(
        fr.err.rfind("tolvane-batch: Impossible de créer le dossier de destination : " + dst + ": ",
                     0),
        0u)
        << fr.err;
    EXPECT_EQ(std::count(fr.err.begin(), fr.err.end(), '\n'), 1) << fr.err;
}

// Every way the command ends is in its help, in both languages.
TEST(BatchCommand, TheHelpListsEveryExitStatus) {
    TempDir good, damaged, empty, dst_root;
    gradient(40, 30).pngsave((good / "a.png").c_str());
    write_file(damaged / "a.png", "damaged");
    write_file(good / "file", "x");
    const std::vector<std::string> runs[] = {
        {good.str(), (dst_root / "1").string()},
        {damaged.str(), (dst_root / "2").string()},
        {"--estimate", damaged.str()},
        {"--estimate", good.str()},
        {"--frobnicate", good.str()},
        {(good / "missing").string()},
        {empty.str()},
        {good.str(), (good / "file" / "out").string()},
    };
    std::set<int> statuses = {129, 130, 143};  // the signals, which the stop test sends
    for (const auto& args : runs)
        statuses.insert(run_batch("C", args).status);
    EXPECT_EQ(statuses, (std::set<int>{0, 1, 2, 129, 130, 143}));
    for (const char* locale : {"C", "fr_FR.UTF-8"}) {
        const std::string help = run_batch(locale, {"--help"}).out;
        for (const int status : statuses) {
            const std::string entry = "\n  " + std::to_string(status) + " ";
            EXPECT_NE(help.find(entry), std::string::npos) << locale << " " << status << "\n"
                                                           << help;
        }
    }
    const std::string help = run_batch("C", {"--help"}).out;
    for (const char* told : {"with --estimate, no image of the sample could be converted",
                             "a destination folder that\n       cannot be created"})
        EXPECT_NE(help.find(told), std::string::npos) << told << "\n" << help;
}

TEST(BatchCommand, VersionIsTheProjects) {
    for (const char* locale : {"fr_FR.UTF-8", "C"}) {
        // Before a missing folder is noticed, as --help is.
        const Result version = run_batch(locale, {"--version"});
        EXPECT_EQ(version.status, 0);
        EXPECT_EQ(version.out, std::string("tolvane-batch ") + TOLVANE_VERSION + "\n");
        EXPECT_EQ(version.err, "");
    }
}

}  // namespace
}  // namespace tolvane::testing
