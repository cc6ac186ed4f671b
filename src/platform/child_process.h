#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tolvane::platform {

// The running program's own executable (Linux: /proc/self/exe read as a link; Windows:
// GetModuleFileNameW, long paths allowed), so that it can start itself again. Throws
// std::system_error.
std::filesystem::path own_program();

// A program started with pipes to its standard input and output; its standard error is this
// process's own. It starts in a process group of its own, so that Control+C at a terminal reaches
// only this process, which stops its children itself; with no signal blocked (this process
// blocks the console's stops) and SIGPIPE at its default. It inherits no other descriptor or
// handle, and on Windows opens no console window of its own. One thread may write while another
// reads; the other calls are the owner's.
class ChildProcess {
  public:
    // Throws std::system_error, with the system's reason, when it cannot be started. Arguments
    // are UTF-8 (Windows: quoted as CommandLineToArgvW splits them, made UTF-16).
    static ChildProcess start(const std::filesystem::path& program,
                              const std::vector<std::string>& arguments);

    ChildProcess(ChildProcess&&) noexcept;
    ChildProcess& operator=(ChildProcess&&) noexcept;
    // Closes both pipes; a child still running is killed and waited for, so none is left behind.
    ~ChildProcess();

    // All the bytes onto its standard input; false once the child is gone (its end of the pipe
    // closed), which never ends this process by a signal. Throws std::system_error on any other
    // failure.
    bool write(std::string_view bytes);
    // Up to `size` bytes of its standard output, blocking until some come; 0 at its end (the child
    // closed it or ended). Throws std::system_error on a failure of the pipe.
    size_t read(char* buffer, size_t size);
    // The child reads the end of its input.
    void close_input();
    // Ends it at once (SIGKILL; Windows: TerminateProcess with 128 + 9, the status POSIX systems
    // report). Harmless when it has ended already.
    void kill();
    // Waits for it to end: its exit status, or 128 + the signal that ended it. Again after it
    // ended, the same status.
    int wait();
    // Its process id.
    long id() const;

    struct State;  // each system's own

  private:
    explicit ChildProcess(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

// In the child: its standard input and output as raw byte pipes (Windows: ReadFile and WriteFile
// on its standard handles, with no text mode or translation of the C runtime). The same contracts
// as ChildProcess::read and ChildProcess::write.
size_t read_standard_input(char* buffer, size_t size);
bool write_standard_output(std::string_view bytes);

}  // namespace tolvane::platform
