// The command line on POSIX systems: the arguments are the bytes the program was given, and
// patterns are the shell's business.
#include "platform/command_line.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <sstream>

#include "test_support.h"

namespace tolvane::platform {
namespace {

using testing::TempDir;

TEST(CommandArguments, AreTheBytesTheProgramWasGiven) {
    const std::vector<std::string> given = {
        "Été 2026", "", "two  spaces", "caf\xe9 (Latin-1)", "\"quoted\"", "*.jpg", "--suffix=_x"};
    const TempDir tmp;
    const std::string written = (tmp / "arguments.txt").string();
    std::vector<char*> argv = {const_cast<char*>(ARGUMENTS_PROBE),
                               const_cast<char*>(written.c_str())};
    for (const std::string& argument : given)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::execv(ARGUMENTS_PROBE, argv.data());
        _exit(127);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    std::istringstream lines(testing::read_file(written));
    std::vector<std::string> received;
    for (std::string line; std::getline(lines, line);)
        received.push_back(line);
    EXPECT_EQ(received, given);
}

// The shell expanded what it would before the program started: what is left is a name, even
// when it has a pattern's letters and files it would match lie in the current folder.
TEST(OperandNames, AreTheOperandAsItIs) {
    const TempDir tmp;
    for (const char* name : {"a.jpg", "b.JPG", "Été 2026"})
        testing::write_file(tmp / name, "x");
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(tmp.path());
    for (const char* operand : {"*.jpg", "?.jpg", "*", "É*", "a.jpg", "[ab].jpg"})
        EXPECT_EQ(operand_names(operand), std::vector<std::string>{operand}) << operand;
    std::filesystem::current_path(previous);
}

}  // namespace
}  // namespace tolvane::platform
