#pragma once

#include <cstdint>
#include <utility>

namespace tolvane::platform {

// An open file of the system, owned: a descriptor on POSIX systems, a HANDLE on Windows, closed
// when the owner goes. Both systems' "no file" is -1 (INVALID_HANDLE_VALUE is (HANDLE)-1), so the
// value is kept as a number wide enough for either and only the system's own files read it.
class FileHandle {
  public:
    using Native = std::intptr_t;
    static constexpr Native none = -1;

    FileHandle() = default;
    explicit FileHandle(Native native) : native_(native) {}
    ~FileHandle() { close(); }
    FileHandle(FileHandle&& other) noexcept : native_(std::exchange(other.native_, none)) {}
    FileHandle& operator=(FileHandle&& other) noexcept {
        if (this != &other) {
            close();
            native_ = std::exchange(other.native_, none);
        }
        return *this;
    }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;

    bool is_open() const { return native_ != none; }
    Native native() const { return native_; }
    // Gives up ownership without closing.
    Native release() { return std::exchange(native_, none); }
    // Closes now; false when the system reported a failure (a network file system can report
    // a write's failure only there). Closing no file succeeds.
    bool close();

  private:
    Native native_ = none;
};

}  // namespace tolvane::platform
