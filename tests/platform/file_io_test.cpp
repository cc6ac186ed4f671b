// Files written and read whole by name: every byte there or a failure with the system's reason,
// never a short file passed for a whole one.
#include "platform/file_io.h"

#include "platform/error_text.h"
#include "platform/utf8_paths.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support.h"

namespace tolvane::platform {
namespace {

using testing::read_file;
using testing::TempDir;
using testing::write_file;

TEST(FileIo, WritesReadsAndSeeksAsAnEncoderDoes) {
    const TempDir dir;
    const auto path = dir / "out.tif";
    write_file(path, std::string(5000, 'x'));  // emptied when opened again
    OpenedByName file = open_to_rewrite(path);
    ASSERT_EQ(file.error, 0) << error_text(file.error);
    EXPECT_EQ(size_of(file.file.native()).bytes, 0);
    const std::string text = "header....body";
    EXPECT_EQ(write_some(file.file.native(), text.data(), text.size()).bytes,
              std::int64_t(text.size()));
    // Back to patch the header, as TIFF's encoder does, then on to the end.
    EXPECT_EQ(seek(file.file.native(), 6, SeekFrom::start).bytes, 6);
    EXPECT_EQ(write_some(file.file.native(), "ok", 2).bytes, 2);
    EXPECT_EQ(seek(file.file.native(), -4, SeekFrom::end).bytes, std::int64_t(text.size() - 4));
    char tail[8] = {};
    EXPECT_EQ(read_some(file.file.native(), tail, sizeof tail).bytes, 4);
    EXPECT_EQ(std::string(tail, 4), "body");
    EXPECT_EQ(read_some(file.file.native(), tail, sizeof tail).bytes, 0);
    EXPECT_EQ(seek(file.file.native(), -3, SeekFrom::position).bytes,
              std::int64_t(text.size() - 3));
    EXPECT_EQ(size_of(file.file.native()).bytes, std::int64_t(text.size()));
    EXPECT_EQ(flush_to_disk(file.file.native()), 0);
    EXPECT_EQ(close_file(file.file), 0);
    EXPECT_FALSE(file.file.is_open());
    EXPECT_EQ(read_file(path), "headerok..body");
}

TEST(FileIo, AFileIsReadWholeOrNotAtAll) {
    const TempDir dir;
    const auto path = dir / "in.jpg";
    OpenedByName written = open_to_write(path);
    ASSERT_EQ(written.error, 0);
    const std::vector<char> bytes(300000, 'y');
    std::size_t done = 0;
    while (done < bytes.size()) {
        const Moved n = write_some(written.file.native(), bytes.data() + done, bytes.size() - done);
        ASSERT_GT(n.bytes, 0) << error_text(n.error);
        done += std::size_t(n.bytes);
    }
    ASSERT_EQ(close_file(written.file), 0);

    OpenedByName read = open_to_read(path);
    ASSERT_EQ(read.error, 0);
    std::vector<char> back(bytes.size());
    EXPECT_EQ(read_exactly(read.file.native(), back.data(), back.size()), 0);
    EXPECT_EQ(back, bytes);
    // Past its end there is nothing more to have whole: a failure, worded by the system.
    EXPECT_EQ(seek(read.file.native(), 10, SeekFrom::start).bytes, 10);
    const int cut = read_exactly(read.file.native(), back.data(), back.size());
    EXPECT_NE(cut, 0);
    EXPECT_FALSE(error_text(cut).empty());
}

TEST(FileIo, AFileThatCannotBeOpenedSaysWhy) {
    const TempDir dir;
    const std::filesystem::path missing = dir / "missing" / "x.jpg";
    for (const OpenedByName& opened :
         {open_to_read(missing), open_to_rewrite(missing), open_to_write(missing),
          open_to_rewrite(dir / "not-there.jpg")}) {
        EXPECT_NE(opened.error, 0);
        EXPECT_FALSE(opened.file.is_open());
        EXPECT_FALSE(error_text(opened.error).empty());
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "not-there.jpg"));
}

}  // namespace
}  // namespace tolvane::platform
