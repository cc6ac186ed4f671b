#include "platform/child_process.h"

#include "platform/file_handle.h"
#include "platform/windows/native_files.h"
#include "platform/windows/wide_text.h"

#include <windows.h>

#include <utility>

namespace tolvane::platform {

namespace {

[[noreturn]] void fail(const char* what) {
    throw std::system_error(last_error(), what);
}

// A pipe whose handles are not inherited; the child's end is made inheritable alone, and the
// list of handles given to CreateProcessW keeps every other inheritable handle of this process
// (another thread's child's, a library's) out of it.
void make_pipe(FileHandle& read_end, FileHandle& write_end) {
    HANDLE ends[2];
    if (!::CreatePipe(&ends[0], &ends[1], nullptr, 0))
        fail("CreatePipe");
    read_end = owned(ends[0]);
    write_end = owned(ends[1]);
}

void let_inherit(const FileHandle& handle) {
    if (!::SetHandleInformation(native(handle), HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT))
        fail("SetHandleInformation");
}

// This process's standard error, as an inheritable copy of its own (the original's flags stay
// as they are); none when it has none.
FileHandle inheritable_standard_error() {
    const HANDLE error = ::GetStdHandle(STD_ERROR_HANDLE);
    if (error == nullptr || error == INVALID_HANDLE_VALUE)
        return {};
    HANDLE copy = nullptr;
    if (!::DuplicateHandle(::GetCurrentProcess(), error, ::GetCurrentProcess(), &copy, 0, TRUE,
                           DUPLICATE_SAME_ACCESS))
        return {};
    return owned(copy);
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
    FileHandle process;
    DWORD id = 0;
    FileHandle input;   // the write end of its standard input
    FileHandle output;  // the read end of its standard output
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
    // "No handle" is -1, which Windows also reads as this very process: never waited on here.
    if (state_->process.is_open() &&
        ::WaitForSingleObject(native(state_->process), 0) != WAIT_OBJECT_0) {
        ::TerminateProcess(native(state_->process), killed_status);
        ::WaitForSingleObject(native(state_->process), INFINITE);
    }
}

ChildProcess ChildProcess::start(const std::filesystem::path& program,
                                 const std::vector<std::string>& arguments) {
    auto state = std::make_unique<State>();
    FileHandle child_input, child_output;
    make_pipe(child_input, state->input);
    make_pipe(state->output, child_output);
    let_inherit(child_input);
    let_inherit(child_output);
    const FileHandle child_error = inheritable_standard_error();

    HANDLE inherited[3] = {native(child_input), native(child_output), native(child_error)};
    const DWORD inherited_count = child_error.is_open() ? 3 : 2;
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
    startup.StartupInfo.hStdInput = native(child_input);
    startup.StartupInfo.hStdOutput = native(child_output);
    startup.StartupInfo.hStdError = child_error.is_open() ? native(child_error) : nullptr;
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
    state->process = owned(started.hProcess);
    state->id = started.dwProcessId;
    return ChildProcess(std::move(state));
}

bool ChildProcess::write(std::string_view bytes) {
    return write_all(native(state_->input), bytes);
}

size_t ChildProcess::read(char* buffer, size_t size) {
    return read_some(native(state_->output), buffer, size);
}

void ChildProcess::close_input() {
    state_->input.close();
}

void ChildProcess::kill() {
    // Refused once it has ended, which changes nothing.
    ::TerminateProcess(native(state_->process), killed_status);
}

int ChildProcess::wait() {
    if (::WaitForSingleObject(native(state_->process), INFINITE) == WAIT_FAILED)
        fail("WaitForSingleObject");
    DWORD status = 0;
    if (!::GetExitCodeProcess(native(state_->process), &status))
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
