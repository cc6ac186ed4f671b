// The command's opt-in options as a user types them: each run's outputs, their sizes and formats.
#include "batch_command.h"

#include <gtest/gtest.h>

namespace tolvane::testing {
namespace {

TEST(BatchOptIn, EachRunWritesWhatItsOptionsAsk) {
    const struct {
        std::vector<std::string> options;
        const char* output;
        int width, height;
    } cases[] = {
        {{"--format", "avif", "--mode", "fit", "--max", "20x20"}, "wide.avif", 20, 10},
        {{"--format", "jxl", "--quality", "60", "--mode", "percent", "--percent", "25"},
         "wide.jxl",
         10,
         5},
    };
    for (const auto& c : cases) {
        TempDir src, dst;
        gradient(40, 20).pngsave((src / "wide.png").c_str());
        std::vector<std::string> args = c.options;
        args.push_back(src.str());
        args.push_back(dst.str());
        const Result r = run_batch(args);
        ASSERT_EQ(r.status, 0) << r.output;
        const vips::VImage out = load(dst / c.output);
        EXPECT_EQ(out.width(), c.width) << c.output;
        EXPECT_EQ(out.height(), c.height) << c.output;
    }
}

}  // namespace
}  // namespace tolvane::testing
