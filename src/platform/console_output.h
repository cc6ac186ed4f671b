#pragma once

#include <memory>

namespace tolvane::platform {

// What the program prints through std::cout and std::cerr while it lives: its UTF-8 text reads
// as such on the console, and goes to a pipe or a file as the same bytes. On POSIX systems the
// terminal takes the bytes as they are. On Windows text for a console is written to it as
// UTF-16, since the C runtime would translate it through a code page first; the console's own
// output code page is UTF-8 meanwhile, for what other libraries print, and the previous one is
// put back after (the console is shared with the shell). A write into a pipe whose reader has
// gone fails, rather than ending the program (POSIX: SIGPIPE is ignored, to the end, since the
// last flush of the C library's own buffers comes after main).
class ConsoleOutput {
  public:
    ConsoleOutput();
    ~ConsoleOutput();
    ConsoleOutput(const ConsoleOutput&) = delete;
    ConsoleOutput& operator=(const ConsoleOutput&) = delete;

    struct Streams;  // each system's own

  private:
    std::unique_ptr<Streams> streams_;
};

}  // namespace tolvane::platform
