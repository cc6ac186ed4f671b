#include "platform/child_process.h"

#include "platform/file_handle.h"
#include "platform/posix/system_error.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <utility>

extern char** environ;

namespace tolvane::platform {

namespace {

[[noreturn]] void fail(const char* what) {
    throw std::system_error(last_error(), what);
}

// A descriptor of a FileHandle, as the system's calls take it.
int fd_of(const FileHandle& file) {
    return static_cast<int>(file.native());
}

// Both ends of a pipe, each closed on exec, and never 0, 1 or 2: the child's file actions put
// them there, and a descriptor duplicated onto itself would keep its close-on-exec mark.
void make_pipe(FileHandle& read_end, FileHandle& write_end) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        fail("pipe2");
    FileHandle made[2] = {FileHandle(ends[0]), FileHandle(ends[1])};
    for (FileHandle& end : made) {
        if (fd_of(end) > 2)
            continue;
        const int moved = ::fcntl(fd_of(end), F_DUPFD_CLOEXEC, 3);
        if (moved < 0)
            fail("fcntl");
        end = FileHandle(moved);
    }
    read_end = std::move(made[0]);
    write_end = std::move(made[1]);
}

// SIGPIPE, blocked in this thread while it lives: a write into a pipe whose reader is gone then
// fails with EPIPE, and the signal the system sends this thread for it is taken back, so that
// neither this process's disposition of SIGPIPE nor another thread's is touched.
class SigpipeHeld {
  public:
    SigpipeHeld() {
        sigemptyset(&sigpipe_);
        sigaddset(&sigpipe_, SIGPIPE);
        sigset_t pending;
        sigpending(&pending);
        // One already pending (another cause's) is left for whoever it was meant for.
        pending_before_ = sigismember(&pending, SIGPIPE) == 1;
        pthread_sigmask(SIG_BLOCK, &sigpipe_, &previous_);
    }
    ~SigpipeHeld() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
    SigpipeHeld(const SigpipeHeld&) = delete;
    SigpipeHeld& operator=(const SigpipeHeld&) = delete;

    void take_ours() {
        if (pending_before_)
            return;
        const timespec now{};
        while (sigtimedwait(&sigpipe_, nullptr, &now) < 0 && errno == EINTR) {
        }
    }

  private:
    sigset_t sigpipe_;
    sigset_t previous_;
    bool pending_before_ = false;
};

bool write_all(int fd, std::string_view bytes) {
    SigpipeHeld held;
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written >= 0) {
            bytes.remove_prefix(size_t(written));
            continue;
        }
        if (errno == EINTR)
            continue;
        if (errno == EPIPE) {
            held.take_ours();
            return false;
        }
        fail("write");
    }
    return true;
}

size_t read_some(int fd, char* buffer, size_t size) {
    for (;;) {
        const ssize_t got = ::read(fd, buffer, size);
        if (got >= 0)
            return size_t(got);
        if (errno != EINTR)
            fail("read");
    }
}

int status_of(int status) {
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return WEXITSTATUS(status);
}

// The spawn's attributes and file actions, destroyed when they go.
struct SpawnSettings {
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_t actions;
    SpawnSettings() {
        posix_spawnattr_init(&attributes);
        posix_spawn_file_actions_init(&actions);
    }
    ~SpawnSettings() {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
    SpawnSettings(const SpawnSettings&) = delete;
    SpawnSettings& operator=(const SpawnSettings&) = delete;
};

void check(int error, const char* what) {
    if (error != 0)
        throw std::system_error(error, std::generic_category(), what);
}

}  // namespace

struct ChildProcess::State {
    pid_t pid = -1;
    FileHandle input;   // the write end of its standard input
    FileHandle output;  // the read end of its standard output
    // Guards the reaping: a killer never signals a pid the system may have given to another.
    std::mutex reaping;
    bool reaped = false;
    int status = 0;
};

ChildProcess::ChildProcess(std::unique_ptr<State> state) : state_(std::move(state)) {}
ChildProcess::ChildProcess(ChildProcess&&) noexcept = default;

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
    if (this != &other) {
        ChildProcess gone(std::move(*this));
        state_ = std::move(other.state_);
    }
    return *this;
}

ChildProcess::~ChildProcess() {
    if (!state_)
        return;
    state_->input.close();
    state_->output.close();
    kill();
    try {
        wait();
    } catch (const std::system_error&) {
        // Reaped by someone else already (SIGCHLD ignored): nothing is left behind.
    }
}

ChildProcess ChildProcess::start(const std::filesystem::path& program,
                                 const std::vector<std::string>& arguments) {
    auto state = std::make_unique<State>();
    FileHandle child_input, child_output;
    make_pipe(child_input, state->input);
    make_pipe(state->output, child_output);

    SpawnSettings settings;
    check(posix_spawn_file_actions_adddup2(&settings.actions, fd_of(child_input), 0), "spawn");
    check(posix_spawn_file_actions_adddup2(&settings.actions, fd_of(child_output), 1), "spawn");
    // Whatever another library opened without its close-on-exec mark stays here too.
    check(posix_spawn_file_actions_addclosefrom_np(&settings.actions, 3), "spawn");
    // A group of its own, no signal blocked (the console's stops are, here), SIGPIPE at its
    // default (this process ignores it while it prints).
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    check(posix_spawnattr_setpgroup(&settings.attributes, 0), "spawn");
    check(posix_spawnattr_setsigmask(&settings.attributes, &none), "spawn");
    check(posix_spawnattr_setsigdefault(&settings.attributes, &defaults), "spawn");
    check(posix_spawnattr_setflags(&settings.attributes, POSIX_SPAWN_SETPGROUP |
                                                             POSIX_SPAWN_SETSIGMASK |
                                                             POSIX_SPAWN_SETSIGDEF),
          "spawn");

    std::vector<std::string> words;
    words.push_back(program.string());
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    const int error = posix_spawn(&state->pid, program.c_str(), &settings.actions,
                                  &settings.attributes, argv.data(), environ);
    if (error != 0)
        throw std::system_error(error, std::generic_category(), program.string());
    return ChildProcess(std::move(state));
}

bool ChildProcess::write(std::string_view bytes) {
    return write_all(fd_of(state_->input), bytes);
}

size_t ChildProcess::read(char* buffer, size_t size) {
    return read_some(fd_of(state_->output), buffer, size);
}

void ChildProcess::close_input() {
    state_->input.close();
}

void ChildProcess::kill() {
    const std::lock_guard lock(state_->reaping);
    if (!state_->reaped)
        ::kill(state_->pid, SIGKILL);
}

int ChildProcess::wait() {
    {
        const std::lock_guard lock(state_->reaping);
        if (state_->reaped)
            return state_->status;
    }
    // Waits for the end without reaping, so that a kill() meanwhile still names this child.
    siginfo_t info{};
    while (::waitid(P_PID, id_t(state_->pid), &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
    }
    const std::lock_guard lock(state_->reaping);
    if (!state_->reaped) {
        int status = 0;
        while (::waitpid(state_->pid, &status, 0) < 0) {
            if (errno != EINTR)
                fail("waitpid");
        }
        state_->status = status_of(status);
        state_->reaped = true;
    }
    return state_->status;
}

long ChildProcess::id() const {
    return long(state_->pid);
}

size_t read_standard_input(char* buffer, size_t size) {
    return read_some(STDIN_FILENO, buffer, size);
}

bool write_standard_output(std::string_view bytes) {
    return write_all(STDOUT_FILENO, bytes);
}

std::filesystem::path own_program() {
    std::string target(256, '\0');
    for (;;) {
        const ssize_t length = ::readlink("/proc/self/exe", target.data(), target.size());
        if (length < 0)
            fail("/proc/self/exe");
        if (size_t(length) < target.size()) {
            target.resize(size_t(length));
            return target;
        }
        target.resize(target.size() * 2);
    }
}

}  // namespace tolvane::platform
