/*
 * Starts the program with CreateProcessW, with no shell between, and waits for its exit code. The
 * command line is one string that the child splits again, hence the quoting; output and errors
 * reach their files through inherited handles. The locale and unprivileged fields are not read
 * here.
 */
#include "program_run.h"

#include "test_support.h"

#include <windows.h>

#include <string>

#include "platform/windows/wide_text.h"

namespace tolvane::testing {
namespace {

// One argument as the C runtime's parser reads it back: quoted, with the backslashes before a
// quote (or before the closing quote) doubled.
std::wstring quoted(const std::wstring& argument) {
    std::wstring out = L"\"";
    // Backslashes are held back until the next character shows whether they must be doubled.
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // One backslash before a quote becomes 1 * 2 + 1 = 3, read back as a backslash and a
        // literal quote; the one in a\b stays single.
        out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        out += c;
    }
    // An argument ending in one backslash gets two, or it would escape the closing quote.
    out.append(backslashes * 2, L'\\');
    return out + L"\"";
}

// A file the child writes into, inherited by it.
HANDLE inheritable_file(const std::filesystem::path& path) {
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    return ::CreateFileW(platform::long_path(path).c_str(), GENERIC_WRITE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

int run_program(const ProgramRun& run) {
    std::wstring command = quoted(run.program.wstring());
    for (const auto& argument : run.arguments)
        command += L" " + quoted(platform::to_wide(argument));
    const HANDLE output = inheritable_file(run.output);
    // Sharing one handle gives both streams one file position, so neither overwrites the other.
    const HANDLE errors = run.errors.empty() ? output : inheritable_file(run.errors);
    if (output == INVALID_HANDLE_VALUE || errors == INVALID_HANDLE_VALUE)
        return -1;
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = INVALID_HANDLE_VALUE;
    startup.hStdOutput = output;
    startup.hStdError = errors;
    PROCESS_INFORMATION process = {};
    // With no application name, the program is taken from the first quoted part of the command.
    // The call may write into that buffer, hence data() on a string of our own. Inheritance has to
    // be on here as well as on the handles.
    const bool started = ::CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0,
                                          nullptr, nullptr, &startup, &process);
    ::CloseHandle(output);
    // A shared handle must be closed only once.
    if (errors != output)
        ::CloseHandle(errors);
    if (!started)
        return -1;
    ::CloseHandle(process.hThread);
    ::WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 0;
    const bool ended = ::GetExitCodeProcess(process.hProcess, &status);
    ::CloseHandle(process.hProcess);
    return ended ? static_cast<int>(status) : -1;
}

std::string read_output(const std::filesystem::path& file) {
    const std::string written = read_file(file);
    std::string text;
    for (std::size_t at = 0; at < written.size(); ++at) {
        // Drops a carriage return only right before a newline: "a\r\nb" gives "a\nb", while a lone
        // one, even as the last byte, stays.
        if (!(written[at] == '\r' && at + 1 < written.size() && written[at + 1] == '\n'))
            text += written[at];
    }
    return text;
}

bool locale_is_chosen_per_run() {
    return false;
}

}  // namespace tolvane::testing
