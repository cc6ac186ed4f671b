// Child processes on every system: bytes both ways through their pipes, their arguments, their
// exit status, their end by kill() or by the destructor, and a write after they are gone.
#include "platform/child_process.h"

#include "platform/utf8_paths.h"

#include <gtest/gtest.h>

#include <system_error>
#include <thread>

#include "test_support.h"

namespace tolvane::platform {
namespace {

ChildProcess start_child(const std::vector<std::string>& arguments) {
    return ChildProcess::start(path_from_utf8(ECHO_CHILD), arguments);
}

// Everything the child writes until the end of its output.
std::string read_all(ChildProcess& child) {
    std::string bytes;
    char buffer[1000];  // not a power of two: reads end anywhere in the writes
    while (const size_t got = child.read(buffer, sizeof buffer))
        bytes.append(buffer, got);
    return bytes;
}

// The word a held child writes once it runs.
std::string read_ready(ChildProcess& child) {
    std::string word;
    char buffer[5];
    while (word.size() < sizeof buffer) {
        const size_t got = child.read(buffer, sizeof buffer - word.size());
        if (got == 0)
            break;
        word.append(buffer, got);
    }
    return word;
}

std::string upper_cased(std::string bytes) {
    for (char& c : bytes) {
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    }
    return bytes;
}

// Every byte value, in an order of no period a pipe's buffer would hide.
std::string every_byte(size_t size) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = char((i * 7 + i / 251) & 0xFF);
    return bytes;
}

struct RoundTrip {
    const char* name;
    std::string bytes;
    size_t chunk;  // written in pieces of this size
    int status;
};

// Named in the tests' output by its name, not by its bytes.
void PrintTo(const RoundTrip& trip, std::ostream* out) {
    *out << trip.name;
}

class ChildProcessRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

// One thread writes while this one reads: far more than a pipe holds goes through without either
// side waiting on the other for ever, and comes back whole, in order, with the status it ended by.
TEST_P(ChildProcessRoundTrip, BytesComeBackWholeAndWaitGivesTheExitStatus) {
    const RoundTrip& trip = GetParam();
    ChildProcess child = start_child({"echo", std::to_string(trip.status)});
    bool written = true;
    std::thread writer([&] {
        for (size_t at = 0; at < trip.bytes.size() && written; at += trip.chunk)
            written = child.write(std::string_view(trip.bytes).substr(at, trip.chunk));
        child.close_input();
    });
    const std::string back = read_all(child);
    writer.join();
    EXPECT_TRUE(written);
    EXPECT_EQ(back.size(), trip.bytes.size());
    EXPECT_TRUE(back == upper_cased(trip.bytes)) << "the bytes came back changed";
    EXPECT_EQ(child.wait(), trip.status);
    EXPECT_EQ(child.wait(), trip.status) << "a second wait";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ChildProcessRoundTrip,
    ::testing::Values(RoundTrip{"nothing", "", 1, 0},
                      RoundTrip{"zero_byte_and_line_ends",
                                std::string("ab\0c\r\nd\ne\r\x1a\xff", 11), 3, 3},
                      RoundTrip{"one_mebibyte", every_byte(1 << 20), 65537, 42}),
    [](const auto& trip) { return std::string(trip.param.name); });

// Blanks, quotes, backslashes (before a quote, at the end), letters outside ASCII and an empty
// argument each reach the child as one argument, as they were.
TEST(ChildProcessArguments, ArriveUnchanged) {
    const std::vector<std::string> arguments = {
        "plain",
        "two  words",
        "say \"hi\"",
        "back\\slash",
        "ends in\\",
        "C:\\a b\\",
        "\\\"",
        "",
        "tab\tand\nline",
        "\xC3\x89t\xC3\xA9",
        "--lane=3",
        "\xE6\x97\xA5\\\\\"",
        "\"",
    };
    std::vector<std::string> asked = {"arguments"};
    asked.insert(asked.end(), arguments.begin(), arguments.end());
    ChildProcess child = start_child(asked);
    child.close_input();
    const std::string back = read_all(child);
    EXPECT_EQ(child.wait(), 0);
    std::vector<std::string> received;
    for (size_t at = 0; at < back.size();) {
        const size_t end = back.find('\0', at);
        ASSERT_NE(end, std::string::npos) << "an argument without its end";
        received.push_back(back.substr(at, end - at));
        at = end + 1;
    }
    EXPECT_EQ(received, arguments);
}

// A child that ended without reading: what is written to it fails, and this process goes on.
TEST(ChildProcessWrite, FailsOnceTheChildIsGone) {
    ChildProcess child = start_child({"quit", "4"});
    EXPECT_EQ(child.wait(), 4);
    EXPECT_FALSE(child.write(every_byte(1 << 20)));
    EXPECT_FALSE(child.write("x")) << "again";
    char byte = 0;
    EXPECT_EQ(child.read(&byte, 1), 0u);
}

// Killed while another thread writes to it: that write fails too, whether it was waiting on the
// full pipe or came after.
TEST(ChildProcessWrite, FailsWhenTheChildIsKilledWhileItIsWritten) {
    ChildProcess child = start_child({"hold"});
    ASSERT_EQ(read_ready(child), "ready");
    bool written = true;
    std::thread writer([&] {
        // More than any pipe holds, which nobody reads: blocks until the kill.
        written = child.write(every_byte(8 << 20));
    });
    child.kill();
    writer.join();
    EXPECT_FALSE(written);
    EXPECT_EQ(child.wait(), 128 + 9);
}

// kill() ends a child that would never end by itself; wait() then reports the signal's status,
// again and after a second kill(), which changes nothing. A moved child is the same child.
TEST(ChildProcessKill, EndsItAndWaitReportsTheKill) {
    ChildProcess started = start_child({"hold"});
    ChildProcess child = std::move(started);
    ASSERT_EQ(read_ready(child), "ready");
    EXPECT_GT(child.id(), 0);
    child.kill();
    EXPECT_EQ(child.wait(), 128 + 9);
    child.kill();
    EXPECT_EQ(child.wait(), 128 + 9);
    char byte = 0;
    EXPECT_EQ(child.read(&byte, 1), 0u);
}

// A program that is not there: the start says so, with the system's reason.
TEST(ChildProcessStart, ThrowsWhenTheProgramIsMissing) {
    const testing::TempDir tmp;
    try {
        ChildProcess::start(tmp / "missing.exe", {});
        ADD_FAILURE() << "started a missing program";
    } catch (const std::system_error& error) {
        EXPECT_EQ(error.code(), std::errc::no_such_file_or_directory) << error.what();
    }
}

TEST(OwnProgram, IsThisTestsExecutable) {
    const std::filesystem::path own = own_program();
    EXPECT_TRUE(own.is_absolute()) << utf8_of(own);
    EXPECT_TRUE(std::filesystem::equivalent(own, path_from_utf8(PLATFORM_TESTS)))
        << utf8_of(own) << " is not " << PLATFORM_TESTS;
}

}  // namespace
}  // namespace tolvane::platform
