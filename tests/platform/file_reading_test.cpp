/*
 * Opens real files in a scratch folder, by path or by name inside an open folder's handle, and
 * checks the bytes, sizes and times that come back, as well as the reasons given for refusals.
 * Reads name their own offset and go through read_text, so no test depends on a file position left
 * by an earlier read. One std::error_code passes through a test's calls in turn, so a check on it
 * has to come before the next call that takes it.
 */
#include "platform/file_reading.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/file_errors.h"
#include "platform/folders.h"
#include "scratch_files.h"
#include "test_support.h"

namespace tolvane::platform {
namespace {

namespace fs = std::filesystem;
using testing::numbered_bytes;
using testing::TempDir;
using testing::utf8;
using testing::write_bytes;

// Makes the string n bytes long first, so that read_at has room to write, then cuts it to the
// count read_at returns. A short read thus gives a short string, not one padded with zeros. ec is
// left for the caller to check.
std::string read_text(const FileHandle& file, std::uint64_t offset, std::size_t n,
                      std::error_code& ec) {
    std::string bytes(n, '\0');
    bytes.resize(read_at(file, offset, bytes.data(), n, ec));
    return bytes;
}

struct Read {
    std::uint64_t offset;
    std::size_t n;
};

// Each read as the content says, whichever way the file was opened: by its path, or by its name
// in its open folder, a name with accents and spaces in a folder with them too.
TEST(PlatformFileReading, ReadsWhatTheFileHoldsAtAnyOffset) {
    const TempDir tmp;
    const std::string content = numbered_bytes(100'000);
    const auto folder = tmp.path() / utf8("Été 2026");
    fs::create_directory(folder);
    write_bytes(folder / utf8("photo à la plage.jpg"), content);

    std::error_code ec;
    OpenedFile by_path = open_for_reading(folder / utf8("photo à la plage.jpg"), ec);
    ASSERT_FALSE(ec) << ec.message();
    const FileHandle parent = open_folder(folder, FolderUse::pass_through, ec);
    ASSERT_FALSE(ec) << ec.message();
    OpenedFile by_name = open_for_reading_in(parent, "photo à la plage.jpg", ec);
    ASSERT_FALSE(ec) << ec.message();

    // Inside, up to and past the end of the 100'000 bytes: {99'990, 100} can give only 10,
    // {100'000, 5} and {250'000, 5} none. {65'535, 2} straddles offset 65'536.
    const Read reads[] = {{0, 10},      {0, 100'000}, {4'321, 65'536}, {99'990, 100},
                          {100'000, 5}, {250'000, 5}, {65'535, 2},     {1, 99'999}};
    for (const OpenedFile* file : {&by_path, &by_name}) {
        ASSERT_TRUE(file->handle.is_open());
        EXPECT_EQ(file->size, content.size());
        for (const Read& r : reads) {
            // substr throws for a start beyond the string, so 250'000 is brought down to 100'000,
            // where it gives an empty string.
            const std::size_t from = std::min<std::size_t>(r.offset, content.size());
            EXPECT_EQ(read_text(file->handle, r.offset, r.n, ec), content.substr(from, r.n))
                << "at " << r.offset << ", " << r.n << " bytes";
            EXPECT_FALSE(ec) << ec.message();
        }
    }
}

TEST(PlatformFileReading, TellsTheTimesAsTheFileHadThem) {
    const TempDir tmp;
    // Before 1970, at the epoch, a whole second, and past 2038, where 32 bits end.
    for (const std::int64_t seconds : {-86'400LL * 365, 0LL, 1'600'000'000LL, 4'102'444'800LL}) {
        const auto path = tmp.path() / ("at " + std::to_string(seconds));
        write_bytes(path, "abc");
        testing::set_modified(path, seconds);
        std::error_code ec;
        const OpenedFile file = open_for_reading(path, ec);
        ASSERT_FALSE(ec) << ec.message();
        // 4'102'444'800 is above 2'147'483'647, the largest signed 32-bit count, and the first
        // case is negative, so a narrowed or unsigned count would not compare equal.
        EXPECT_EQ(file.times.modified, (FileTime{seconds, 0})) << seconds;
    }
}

TEST(PlatformFileReading, RefusesAFolderAsNotARegularFile) {
    const TempDir tmp;
    // The .jpg ending makes sure that the refusal rests on what the name leads to, not on how it
    // is spelt.
    fs::create_directory(tmp.path() / "folder.jpg");
    std::error_code ec;
    EXPECT_FALSE(open_for_reading(tmp.path() / "folder.jpg", ec).handle.is_open());
    EXPECT_EQ(ec, FileErrc::not_a_regular_file) << ec.message();
    const FileHandle parent = open_folder(tmp.path(), FolderUse::pass_through, ec);
    EXPECT_FALSE(open_for_reading_in(parent, "folder.jpg", ec).handle.is_open());
    EXPECT_EQ(ec, FileErrc::not_a_regular_file) << ec.message();
}

// A missing name is told apart from other failures, and its reason reads as one line.
TEST(PlatformFileReading, AMissingFileSaysSoInOneLine) {
    const TempDir tmp;
    std::error_code ec;
    EXPECT_FALSE(open_for_reading(tmp.path() / "missing.jpg", ec).handle.is_open());
    EXPECT_EQ(ec, std::errc::no_such_file_or_directory) << ec.message();
    EXPECT_FALSE(ec.message().empty());
    // Windows' own message texts end in a line break, which must not reach the reason shown.
    EXPECT_EQ(ec.message().find_first_of("\r\n"), std::string::npos) << ec.message();

    const FileHandle parent = open_folder(tmp.path(), FolderUse::pass_through, ec);
    EXPECT_FALSE(open_for_reading_in(parent, "missing.jpg", ec).handle.is_open());
    EXPECT_EQ(ec, std::errc::no_such_file_or_directory) << ec.message();
}

// A decoder reads through its own handle, which must outlive the source's and see the file as it
// is now.
TEST(PlatformFileReading, ADuplicateReadsOnOnceTheFirstHandleIsClosed) {
    const TempDir tmp;
    const auto path = tmp.path() / "a.png";
    write_bytes(path, "0123456789");
    std::error_code ec;
    OpenedFile file = open_for_reading(path, ec);
    ASSERT_FALSE(ec) << ec.message();
    FileHandle copy = duplicate(file.handle, ec);
    ASSERT_FALSE(ec) << ec.message();
    // Closed before the copy is first used: the reads below succeed only if the duplicate keeps
    // the file open by itself.
    ASSERT_TRUE(file.handle.close());
    EXPECT_EQ(read_text(copy, 3, 4, ec), "3456");
    EXPECT_EQ(size_now(copy, ec), 10u);
    // Grows the file from 10 bytes to 13 while the copy is open. Asking for 10 bytes at offset 8
    // then gets the 5 that are there.
    write_bytes(path, "abc", true);
    EXPECT_EQ(size_now(copy, ec), 13u);
    EXPECT_EQ(read_text(copy, 8, 10, ec), "89abc");
}

}  // namespace
}  // namespace tolvane::platform
