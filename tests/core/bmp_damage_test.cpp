// BMP files cut short or damaged, and variants the decoder does not read: each fails with one line
// that says why, before any pixel is decoded where the header can tell, and nothing is written.

#include "bmp_files.h"
#include "fixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tolvane::testing {
namespace {

// Feeds whole BMP files with one thing wrong, or the first bytes of good ones, to a conversion and
// checks the message it fails with. Both tests go through failure_of_file(), which stores the
// bytes as the source, converts them, and checks that the message is a single line and that the
// output folder is empty. That folder must therefore be empty before each call, so a test that
// first converts a good file has to remove its output.
class BmpDamage : public ConversionTest {
  protected:
    void SetUp() override {
        settings.set_mode("none");
        settings.set_out_format("png");
    }
    // The failure of `bytes` as a source, which must be one line and leave nothing written.
    std::string failure_of_file(const std::string& bytes) {
        write_file(src / "file.bmp", bytes);
        const std::string failure = failure_of("file.bmp");
        // These are EXPECTs because gtest's ASSERT macros return without a value and cannot be
        // used in a function that returns a string.
        EXPECT_FALSE(failure.empty());
        EXPECT_EQ(failure.find('\n'), std::string::npos) << failure;
        EXPECT_TRUE(dst.names().empty()) << failure;
        return failure;
    }
};

// Products are cut to a byte so that no channel spills into the next: at x 8, row 5 blue is 320 %
// 256 = 64 and green 300 % 256 = 44.
uint32_t colour(int x, int r) {
    return uint32_t(x * 40 % 256) | uint32_t(r * 60 % 256) << 8 | 90u << 16;
}

TEST_F(BmpDamage, FilesCutShortFailWithOneLine) {
    const int w = 9, h = 6;
    const auto index = [](int x, int r) { return uint32_t(x + r) % 16; };
    std::string runs8, runs4;
    for (int r = 0; r < h; ++r) {
        // Each row fills the width of 9: a run of 4, three absolute indices with a padding byte,
        // and a run of 2. The RLE4 row is one run of 9 that alternates the indices 1 and r.
        runs8 += bmp_codes({4, r, 0, 3, 1, 2, 3, 0, 2, 7, 0, 0});
        runs4 += bmp_codes({9, 0x10 + r, 0, 0});
    }
    runs8 += bmp_codes({0, 1});
    runs4 += bmp_codes({0, 1});
    const struct {
        const char* what;
        std::string whole;
        const char* cut_message;  // how a cut after the headers fails
    } cases[] = {
        {"24-bit", bmp_file({w, h, 24, 0, 40, "", "", 0, bmp_rows(w, h, 24, colour)}),
         "truncated BMP: the header declares"},
        {"8-bit top-down",
         bmp_file({w, -h, 8, 0, 40, "", bmp_palette(256), 0, bmp_rows(w, h, 8, index)}),
         "truncated BMP: the header declares"},
        {"4-bit OS/2",
         bmp_file({w, h, 4, 0, 12, "", bmp_palette(16, 3), 0, bmp_rows(w, h, 4, index)}),
         "truncated BMP: the header declares"},
        {"32-bit bitfields",
         bmp_file({w, h, 32, 3, 124, le32(0xFF0000) + le32(0xFF00) + le32(0xFF) + le32(0xFF000000),
                   "", 0, bmp_rows(w, h, 32, colour)}),
         "truncated BMP: the header declares"},
        {"RLE8", bmp_file({w, h, 8, 1, 40, "", bmp_palette(256), 0, runs8}),
         "cannot decode: the file ends before the end of its BMP data"},
        {"RLE4", bmp_file({w, h, 4, 2, 40, "", bmp_palette(16), 0, runs4}),
         "cannot decode: the file ends before the end of its BMP data"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The whole file converts, so each failure below is the cut's.
        write_file(src / "file.bmp", c.whole);
        ASSERT_EQ(convert("file.bmp"), Outcome::ok);
        fs::remove(dst / "file.png");
        // Takes the low two bytes of the pixel offset, which is enough here: the largest is 14 +
        // 40 + 1024 = 1078.
        const size_t data_at = size_t(uint8_t(c.whole[10])) | size_t(uint8_t(c.whole[11])) << 8;
        const size_t whole = c.whole.size();
        // For the 24-bit file, with pixels at 54 and 222 bytes in all, the sizes are 2, 10, 30,
        // 53, 56, 138 and 217. The last cut matters for the run-length files: 5 bytes off the end
        // splits the final run, while 4 off would leave every row complete, without its closing
        // codes.
        for (const size_t size : {size_t(2), size_t(10), size_t(30), data_at - 1, data_at + 2,
                                  (data_at + whole) / 2, whole - 5}) {
            SCOPED_TRACE(size);
            const std::string failure = failure_of_file(c.whole.substr(0, size));
            // Below 18 bytes the info header's size field, at 14 to 17, is not whole, so the
            // message is the general one. The other messages are compared by their beginning, as
            // rfind(text, 0) finds a match at the start alone.
            if (size < 18)
                EXPECT_EQ(failure, "damaged or unreadable image data");
            else if (size < data_at)
                EXPECT_EQ(failure.rfind("truncated BMP: the header declares", 0), 0u) << failure;
            else
                EXPECT_EQ(failure.rfind(c.cut_message, 0), 0u) << failure;
        }
    }
}

TEST_F(BmpDamage, HeadersTheDecoderDoesNotFollowFailWithTheirReason) {
    const int w = 4, h = 3;
    const std::string pixels = bmp_rows(w, h, 24, colour);
    // Overwrites a field in place in a good file of 54 + 36 = 90 bytes, so its length and the
    // other fields stay as they were. The offsets used are 10 for the pixel offset, 14 for the
    // header size, 18 and 22 for width and height, 28 for bits and 30 for compression.
    const auto with = [&](size_t at, const std::string& value) {
        std::string file = bmp_file({w, h, 24, 0, 40, "", "", 0, pixels});
        file.replace(at, value.size(), value);
        return file;
    };
    // The order of the decoder's checks shows in the messages: a 200-byte info header would not
    // fit in the 90-byte file, yet the reason expected is its size, not truncation. In the last
    // case 1000 + 36 = 1036 bytes are declared and 90 held.
    const struct {
        const char* what;
        std::string bytes;
        std::string message;
    } cases[] = {
        {"an info header of 200 bytes", with(14, le32(200)),
         "unsupported BMP: an info header of 200 bytes"},
        {"3 bits per pixel", with(28, le16(3)),
         "unsupported BMP: 3 bits per pixel with compression 0"},
        {"JPEG inside", with(30, le32(4)), "unsupported BMP: 24 bits per pixel with compression 4"},
        {"8-bit runs on 4-bit pixels",
         bmp_file({w, h, 4, 1, 40, "", bmp_palette(16), 0, bmp_codes({0, 1})}),
         "unsupported BMP: 4 bits per pixel with compression 1"},
        {"OS/2 2.x Huffman coding",
         bmp_file({w, h, 1, 3, 64, "", bmp_palette(2), 0, bmp_codes({0, 1})}),
         "unsupported BMP: 1 bits per pixel with compression 3"},
        {"no width", with(18, le32(0)), "damaged or unreadable image data"},
        {"a negative width", with(18, le32(uint32_t(-4))), "damaged or unreadable image data"},
        {"no height", with(22, le32(0)), "damaged or unreadable image data"},
        {"a mask that is not one run of bits",
         bmp_file({w, h, 16, 3, 40, le32(0x7C00) + le32(0x0305) + le32(0x1F), "", 0,
                   bmp_rows(w, h, 16, colour)}),
         "damaged or unreadable image data"},
        {"a mask wider than the pixel",
         bmp_file({w, h, 16, 3, 40, le32(0x7C000) + le32(0x3E0) + le32(0x1F), "", 0,
                   bmp_rows(w, h, 16, colour)}),
         "damaged or unreadable image data"},
        {"pixels inside the headers", with(10, le32(20)), "damaged or unreadable image data"},
        {"pixels past the end of the file", with(10, le32(1000)),
         "truncated BMP: the header declares " + std::to_string(1000 + pixels.size()) +
             " bytes, the file holds " + std::to_string(54 + pixels.size())},
    };
    for (const auto& c : cases)
        EXPECT_EQ(failure_of_file(c.bytes), c.message) << c.what;
}

}  // namespace
}  // namespace tolvane::testing
