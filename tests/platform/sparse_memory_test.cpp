// A private area as large as a file of many gigabytes, holding a few of its blocks: it reads as
// zeros everywhere else, and costs memory only for what is written or read.
#include "platform/sparse_memory.h"

#include "platform/error_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace tolvane::platform {
namespace {

constexpr std::uint64_t GIB = 1024ull * 1024 * 1024;

TEST(SparseMemory, ReadsAsZerosWhereverNothingWasWritten) {
    const std::uint64_t size = 8 * GIB + 12345;  // no machine here holds that twice over
    // Two at once, each its own.
    std::vector<std::unique_ptr<SparseMemory>> areas;
    for (int i = 0; i < 2; ++i) {
        areas.push_back(std::make_unique<SparseMemory>(size));
        ASSERT_EQ(areas.back()->error(), 0) << error_text(areas.back()->error());
        ASSERT_EQ(areas.back()->size(), size);
    }
    const struct {
        std::uint64_t offset;
        std::uint64_t length;
    } blocks[] = {{0, 16}, {5 * GIB + 3, 70000}, {size - 9, 9}};
    for (std::size_t a = 0; a < areas.size(); ++a) {
        SparseMemory& area = *areas[a];
        for (const auto& block : blocks) {
            ASSERT_EQ(area.make_writable(block.offset, block.length), 0);
            std::fill_n(area.data() + block.offset, block.length, std::uint8_t(0xA0 + a));
        }
    }
    for (std::size_t a = 0; a < areas.size(); ++a) {
        const std::uint8_t* data = areas[a]->data();
        for (const auto& block : blocks) {
            EXPECT_EQ(data[block.offset], 0xA0 + a);
            EXPECT_EQ(data[block.offset + block.length - 1], 0xA0 + a);
        }
        // Never written, only read: pages far from the blocks and right beside them.
        for (const std::uint64_t at :
             {std::uint64_t(16), 3 * GIB, 5 * GIB + 2, 5 * GIB + 70003, 8 * GIB, size - 10}) {
            EXPECT_EQ(data[at], 0) << at;
        }
        std::uint8_t page[4096];
        std::memcpy(page, data + 7 * GIB, sizeof page);
        EXPECT_TRUE(std::all_of(page, page + sizeof page, [](std::uint8_t b) { return b == 0; }));
    }
}

TEST(SparseMemory, OfNothingHoldsNothing) {
    const SparseMemory area(0);
    EXPECT_EQ(area.error(), 0);
    EXPECT_EQ(area.size(), 0u);
}

TEST(SparseMemory, BeyondWhatTheAddressSpaceHoldsIsRefusedWithTheSystemsReason) {
    const SparseMemory area(std::uint64_t(1) << 62);
    EXPECT_NE(area.error(), 0);
    EXPECT_FALSE(error_text(area.error()).empty());
    EXPECT_EQ(area.data(), nullptr);
    EXPECT_EQ(area.size(), 0u);
}

}  // namespace
}  // namespace tolvane::platform
