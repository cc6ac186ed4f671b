#include "platform/child_process.h"

#include "platform/windows/native_files.h"
#include "platform/windows/wide_text.h"

#include <windows.h>

#include <utility>

namespace tolvane::platform {

namespace {

[[noreturn]] void fail(const char* what) {
    throw std::system_error(last_error(), what);
}

// A handle closed when it goes.
class Handle {
  public:
    Handle() = default;
    explicit Handle(HANDLE handle) : handle_(handle) {}
    Handle(Handle&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
    Handle& operator=(Handle&& other) noexcept {
        if (this != &other) {
            close();
            handle_ = std::exchange(other.handle_, nullptr);
        }
        return *this;
    }
    ~Handle() { close(); }
    HANDLE get() const { return handle_; }
    void close() {
        if (handle_ != nullptr)
            ::CloseHandle(std::exchange(handle_, nullptr));
    }

  private:
    HANDLE handle_ = nullptr;
};

// A pipe whose handles are not inherited; the child's end is made inheritable alone, and the
// list of handles given to CreateProcessW keeps every other inheritable handle of this process
// (another thread's child's, a library's) out of it.
void make_pipe(Handle& read_end, Handle& write_end) {
    HANDLE ends[2];
    if (!::CreatePipe(&ends[0], &ends[1], nullptr, 0))
        fail("CreatePipe");
    read_end = Handle(ends[0]);
    write_end = Handle(ends[1]);
}

void let_inherit(const Handle& handle) {
    if (!::SetHandleInformation(handle.get(), HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT))
        fail("SetHandleInformation");
}

// This process's standard error, as an inheritable copy of its own (the original's flags stay
// as they are); none when it has none.
Handle inheritable_standard_error() {
    const HANDLE error = ::GetStdHandle(STD_ERROR_HANDLE);
    if (error == nullptr || error == INVALID_HANDLE_VALUE)
        return {};
    HANDLE copy = nullptr;
    if (!::DuplicateHandle(::GetCurrentProcess(), error, ::GetCurrentProcess(), &copy, 0, TRUE,
                           DUPLICATE_SAME_ACCESS))
        return {};
    return Handle(copy);
}

// One argument as CommandLineToArgvW and the C runtime's start-up read it back: in quotes when
// it is empty or holds a blank or a quote, a quote escaped by a backslash, and the backslashes
// before a quote (or the closing one) doubled.
std::wstring command_line_word(std::wstring_view argument) {
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring_view::npos)
        return std::wstring(argument);
    std::wstring text = L"\"";
    size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        if (c == L'"')
            text.append(backslashes * 2 + 1, L'\\');
        else
            text.append(backslashes, L'\\');
        backslashes = 0;
        text += c;
    }
    text.append(backslashes * 2, L'\\');
    text += L'"';
    return text;
}

bool write_all(HANDLE pipe, std::string_view bytes) {
    while (!bytes.empty()) {
        const DWORD chunk = bytes.size() > 1u << 30 ? 1u << 30 : DWORD(bytes.size());
        DWORD written = 0;
        if (!::WriteFile(pipe, bytes.data(), chunk, &written, nullptr)) {
            const DWORD error = ::GetLastError();
            if (error == ERROR_BROKEN_PIPE || error == ERROR_NO_DATA)
                return false;
            throw std::system_error(windows_error(error), "WriteFile");
        }
        bytes.remove_prefix(written);
    }
    return true;
}

size_t read_some(HANDLE pipe, char* buffer, size_t size) {
    const DWORD chunk = size > 1u << 30 ? 1u << 30 : DWORD(size);
    DWORD got = 0;
    if (!::ReadFile(pipe, buffer, chunk, &got, nullptr)) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_BROKEN_PIPE)
            return 0;
        throw std::system_error(windows_error(error), "ReadFile");
    }
    return got;
}

// The status POSIX systems report for a child ended by SIGKILL.
constexpr UINT killed_status = 128 + 9;

}  // namespace

struct ChildProcess::State {
    Handle process;
    DWORD id = 0;
    Handle input;   // the write end of its standard input
    Handle output;  // the read end of its standard output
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
    if (::WaitForSingleObject(state_->process.get(), 0) != WAIT_OBJECT_0) {
        ::TerminateProcess(state_->process.get(), killed_status);
        ::WaitForSingleObject(state_->process.get(), INFINITE);
    }
}

ChildProcess ChildProcess::start(const std::filesystem::path& program,
                                 const std::vector<std::string>& arguments) {
    auto state = std::make_unique<State>();
    Handle child_input, child_output;
    make_pipe(child_input, state->input);
    make_pipe(state->output, child_output);
    let_inherit(child_input);
    let_inherit(child_output);
    const Handle child_error = inheritable_standard_error();

    HANDLE inherited[3] = {child_input.get(), child_output.get(), child_error.get()};
    const DWORD inherited_count = child_error.get() != nullptr ? 3 : 2;
    SIZE_T list_size = 0;
    ::InitializeProcThreadAttributeList(nullptr, 1, 0, &list_size);
    std::vector<char> list_memory(list_size);
    const auto list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(list_memory.data());
    if (!::InitializeProcThreadAttributeList(list, 1, 0, &list_size))
        fail("InitializeProcThreadAttributeList");
    struct ListGone {
        LPPROC_THREAD_ATTRIBUTE_LIST list;
        ~ListGone() { ::DeleteProcThreadAttributeList(list); }
    } list_gone{list};
    if (!::UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited,
                                     inherited_count * sizeof(HANDLE), nullptr, nullptr))
        fail("UpdateProcThreadAttribute");

    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = child_input.get();
    startup.StartupInfo.hStdOutput = child_output.get();
    startup.StartupInfo.hStdError = child_error.get();
    startup.lpAttributeList = list;

    // The program's own name goes in quotes as it is: the first word of a command line is read
    // up to the next quote, with no escapes (a Windows name holds no quote).
    const std::wstring application = std::filesystem::path(program).make_preferred().wstring();
    std::wstring command = L"\"" + application + L"\"";
    for (const std::string& argument : arguments)
        command += L" " + command_line_word(to_wide(argument));

    PROCESS_INFORMATION started{};
    // No console of its own: a console program started by the window would otherwise open a
    // console window on the desktop; its output goes through the pipes and the error handle
    // handed over.
    if (!::CreateProcessW(
            application.c_str(), command.data(), nullptr, nullptr, TRUE,
            CREATE_NEW_PROCESS_GROUP | CREATE_NO_WINDOW | EXTENDED_STARTUPINFO_PRESENT, nullptr,
            nullptr, &startup.StartupInfo, &started))
        throw std::system_error(last_error(), from_wide(application));
    ::CloseHandle(started.hThread);
    state->process = Handle(started.hProcess);
    state->id = started.dwProcessId;
    return ChildProcess(std::move(state));
}

bool ChildProcess::write(std::string_view bytes) {
    return write_all(state_->input.get(), bytes);
}

size_t ChildProcess::read(char* buffer, size_t size) {
    return read_some(state_->output.get(), buffer, size);
}

void ChildProcess::close_input() {
    state_->input.close();
}

void ChildProcess::kill() {
    // Refused once it has ended, which changes nothing.
    ::TerminateProcess(state_->process.get(), killed_status);
}

int ChildProcess::wait() {
    if (::WaitForSingleObject(state_->process.get(), INFINITE) == WAIT_FAILED)
        fail("WaitForSingleObject");
    DWORD status = 0;
    if (!::GetExitCodeProcess(state_->process.get(), &status))
        fail("GetExitCodeProcess");
    return int(status);
}

long ChildProcess::id() const {
    return long(state_->id);
}

size_t read_standard_input(char* buffer, size_t size) {
    return read_some(::GetStdHandle(STD_INPUT_HANDLE), buffer, size);
}

bool write_standard_output(std::string_view bytes) {
    return write_all(::GetStdHandle(STD_OUTPUT_HANDLE), bytes);
}

std::filesystem::path own_program() {
    std::wstring name(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetModuleFileNameW(nullptr, name.data(), DWORD(name.size()));
        if (length == 0)
            fail("GetModuleFileNameW");
        // A name cut short fills the buffer whole.
        if (length < name.size()) {
            name.resize(length);
            return name;
        }
        name.resize(name.size() * 2);
    }
}

}  // namespace tolvane::platform
