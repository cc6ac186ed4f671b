#include "platform/console_output.h"

#include <windows.h>

#include <cstdio>
#include <iostream>
#include <optional>
#include <streambuf>
#include <string>

namespace tolvane::platform {

namespace {

// Length of the longest start of `bytes` that ends on a whole UTF-8 character, so that a letter
// cut by a flush is written whole with what follows. Bytes that are not UTF-8 at all go with it
// (they become U+FFFD).
size_t whole_characters(const std::string& bytes) {
    size_t end = bytes.size();
    // A lead byte among the last three whose sequence is not complete yet: stop before it.
    for (size_t back = 1; back <= 3 && back <= bytes.size(); ++back) {
        const auto byte = static_cast<unsigned char>(bytes[bytes.size() - back]);
        if ((byte & 0xC0) == 0x80)
            continue;  // a continuation byte: look further back
        const size_t needed = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
        if (needed > back)
            end = bytes.size() - back;
        break;
    }
    return end;
}

// A stream buffer that writes to a console through WriteConsoleW.
class ConsoleBuffer : public std::streambuf {
  public:
    explicit ConsoleBuffer(HANDLE console) : console_(console) {}

  protected:
    int_type overflow(int_type c) override {
        if (traits_type::eq_int_type(c, traits_type::eof()))
            return traits_type::not_eof(c);
        pending_ += traits_type::to_char_type(c);
        if (pending_.size() >= 4096 && !write(whole_characters(pending_)))
            return traits_type::eof();
        return c;
    }
    std::streamsize xsputn(const char* text, std::streamsize count) override {
        pending_.append(text, static_cast<size_t>(count));
        if (pending_.size() >= 4096 && !write(whole_characters(pending_)))
            return 0;
        return count;
    }
    int sync() override { return write(whole_characters(pending_)) ? 0 : -1; }

  private:
    bool write(size_t bytes) {
        if (bytes == 0)
            return true;
        const int size = static_cast<int>(bytes);
        const int n = ::MultiByteToWideChar(CP_UTF8, 0, pending_.data(), size, nullptr, 0);
        std::wstring wide(static_cast<size_t>(n), L'\0');
        ::MultiByteToWideChar(CP_UTF8, 0, pending_.data(), size, wide.data(), n);
        pending_.erase(0, bytes);
        DWORD written = 0;
        return ::WriteConsoleW(console_, wide.data(), static_cast<DWORD>(wide.size()), &written,
                               nullptr) != 0;
    }

    HANDLE console_;
    std::string pending_;
};

bool is_console(HANDLE handle) {
    DWORD mode = 0;
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle, &mode);
}

// One of the standard streams, while its text goes to the console by our buffer.
class ConsoleStream {
  public:
    ConsoleStream(std::ostream& stream, HANDLE console)
        : stream_(stream), buffer_(console), previous_(stream.rdbuf(&buffer_)) {}
    ~ConsoleStream() {
        stream_.flush();
        stream_.rdbuf(previous_);
    }
    ConsoleStream(const ConsoleStream&) = delete;
    ConsoleStream& operator=(const ConsoleStream&) = delete;

  private:
    std::ostream& stream_;
    ConsoleBuffer buffer_;
    std::streambuf* previous_;
};

}  // namespace

struct ConsoleOutput::Streams {
    UINT previous_code_page = ::GetConsoleOutputCP();  // 0 without a console
    std::optional<ConsoleStream> out, err;
};

// A pipe or a file gets the C runtime's writes, the bytes unchanged (its text mode only ends
// lines with CR LF); a console gets UTF-16.
ConsoleOutput::ConsoleOutput() : streams_(std::make_unique<Streams>()) {
    if (streams_->previous_code_page != 0 && streams_->previous_code_page != CP_UTF8)
        ::SetConsoleOutputCP(CP_UTF8);
    std::cout.flush();
    std::cerr.flush();
    if (const HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE); is_console(out))
        streams_->out.emplace(std::cout, out);
    if (const HANDLE err = ::GetStdHandle(STD_ERROR_HANDLE); is_console(err))
        streams_->err.emplace(std::cerr, err);
}

ConsoleOutput::~ConsoleOutput() {
    streams_->err.reset();
    streams_->out.reset();
    const UINT previous = streams_->previous_code_page;
    if (previous == 0 || previous == CP_UTF8)
        return;
    std::fflush(nullptr);  // what the C runtime still holds is UTF-8 too
    ::SetConsoleOutputCP(previous);
}

}  // namespace tolvane::platform
