// Several outputs of one source: each extra output read from its text, every output of a source
// resampled from the one decoded source, counted one by one, and failing alone.
#include "core/batch_run.h"
#include "core/image_conversion.h"
#include "core/run_estimate.h"

#include "fixtures.h"
#include "folder_run.h"
#include "run_recorder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tolvane {
namespace {

using namespace tolvane::testing;
using vips::VImage;

// Takes extra outputs from their texts to the files a run writes. The first tests read texts into
// an ExtraOutput, build texts from parts and check that suffixes differ. The ExtraOutputRun tests
// then fill src with pictures, change settings, run a batch into dst and compare the report's
// counts with the files found there. Sources and outputs are counted apart: ok, skipped and
// progress go by source, the outputs_ counts by file. The last test estimates a run over the same
// folders, with nothing written.
TEST(ExtraOutputs, TextsReadAsTheirModeNumbersFormatAndSuffix) {
    const struct {
        const char* text;
        ResizeMode mode;
        int first, second;
        const char* format;
        const char* suffix;
    } good[] = {
        {"fit:400x300:webp:_thumb", ResizeMode::fit, 400, 300, "webp", "_thumb"},
        {"pad:1080X1080:png:_sq", ResizeMode::pad, 1080, 1080, "png", "_sq"},
        {"percent:25:keep:_q", ResizeMode::percent, 25, 0, "keep", "_q"},
        {"fill:30x20:png:_f", ResizeMode::fill, 30, 20, "png", "_f"},
        // The suffix is the rest of the text, colons included.
        {"fit:10x20:jpg:_a:b", ResizeMode::fit, 10, 20, "jpg", "_a:b"},
        {" fit :7x8: gif :", ResizeMode::fit, 7, 8, "gif", ""},
    };
    // The last row shows the leeway: blanks around the mode and the format are dropped and an
    // empty suffix is read, as long as its colon is there. The X between two numbers may be a
    // capital.
    for (const auto& c : good) {
        SCOPED_TRACE(c.text);
        ResizeSettings base;
        base.no_enlarge = true;
        const ExtraOutput extra = parse_extra_output(c.text, base);
        EXPECT_EQ(extra.resize.mode, c.mode);
        EXPECT_TRUE(extra.resize.no_enlarge) << "the main output's other values are kept";
        // Where the numbers go depends on the mode: percent uses one, fit sets the largest width
        // and height, pad and fill the exact ones.
        if (c.mode == ResizeMode::percent) {
            EXPECT_EQ(extra.resize.percent.get(), c.first);
        } else if (c.mode == ResizeMode::fit) {
            EXPECT_EQ(extra.resize.max_width.get(), c.first);
            EXPECT_EQ(extra.resize.max_height.get(), c.second);
        } else {
            EXPECT_EQ(extra.resize.exact_width.get(), c.first);
            EXPECT_EQ(extra.resize.exact_height.get(), c.second);
        }
        EXPECT_EQ(extra.out_format, c.format);
        EXPECT_EQ(extra.suffix, c.suffix);
    }
    // Among these, "fit:400x400:webp" lacks the colon before the suffix, "fit:400:webp:_t" has one
    // number where two are needed, and none and crop are not modes an extra output can have.
    for (const char* bad : {"", "fit:400x400", "fit:400x400:webp", "fit:400:webp:_t",
                            "fit:0x400:webp:_t", "pad:abcx4:png:_t", "percent:-5:png:_t",
                            "none:1:png:_t", "crop:4x4:png:_t", "fit:4x4::_t", "percent::png:_t"}) {
        SCOPED_TRACE(bad);
        try {
            parse_extra_output(bad);
            ADD_FAILURE() << "read";
        } catch (const InvalidSetting& e) {
            EXPECT_EQ(e.failure().kind, FailureKind::bad_extra_output);
            EXPECT_EQ(e.failure().values.at("text"), bad);
        }
    }
}

TEST(ExtraOutputs, TheirTextIsTheOneTheyAreReadFrom) {
    EXPECT_EQ(extra_output_text("fit", "400", "300", "webp", "_t"), "fit:400x300:webp:_t");
    EXPECT_EQ(extra_output_text("percent", "25", "", "png", "_q"), "percent:25:png:_q");
    const ExtraOutput read = parse_extra_output(extra_output_text("pad", "9", "7", "gif", "_p"));
    EXPECT_EQ(read.resize.mode, ResizeMode::pad);
    EXPECT_EQ(read.resize.exact_width.get(), 9);
    EXPECT_EQ(read.resize.exact_height.get(), 7);
}

TEST(ExtraOutputs, EveryOutputOfASourceNeedsASuffixOfItsOwn) {
    // Suffixes are compared without regard to case or to blanks around them, and the format makes
    // no difference: _t for webp and _T for png clash. The error names the later suffix, trimmed
    // but in its own case; against the main suffix it names the extra one.
    const struct {
        std::vector<std::string> texts;
        const char* main_suffix;
        const char* taken;  // null: accepted
    } cases[] = {
        {{"fit:4x4:webp:_t", "fit:8x8:png:_u"}, "", nullptr},
        {{"fit:4x4:webp:_t"}, "_t", "_t"},
        {{"fit:4x4:webp:"}, "", ""},
        {{"fit:4x4:webp:_t", "fit:8x8:png:_T"}, "", "_T"},
        {{"fit:4x4:webp:_t", "fit:8x8:png: _t "}, "_main", "_t"},
        {{"fit:4x4:webp:_web"}, " _WEB", "_web"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.texts.back() + " beside \"" + c.main_suffix + "\"");
        if (!c.taken) {
            EXPECT_EQ(read_extra_outputs(c.texts, c.main_suffix, {}).size(), c.texts.size());
            continue;
        }
        try {
            read_extra_outputs(c.texts, c.main_suffix, {});
            ADD_FAILURE() << "accepted";
        } catch (const InvalidSetting& e) {
            EXPECT_EQ(e.failure().kind, FailureKind::extra_output_suffix_taken);
            EXPECT_EQ(e.failure().values.at("text"), c.taken);
        }
    }
    const std::vector<std::string> five = {"fit:1x1:png:_1", "fit:1x1:png:_2", "fit:1x1:png:_3",
                                           "fit:1x1:png:_4", "fit:1x1:png:_5"};
    // Four is the most: the list without its last text is read, the whole one is refused. Its
    // suffixes all differ, so the number alone is at fault.
    EXPECT_EQ(read_extra_outputs({five.begin(), five.end() - 1}, "", {}).size(), 4u);
    try {
        read_extra_outputs(five, "", {});
        ADD_FAILURE() << "five accepted";
    } catch (const FailureError& e) {
        EXPECT_EQ(e.failure().kind, FailureKind::too_many_extra_outputs);
    }
}

class ExtraOutputRun : public ::testing::Test {
  protected:
    // Each call builds a new FolderRun from the settings as they are then, over the same two
    // folders: what one run wrote is there for the next.
    RunReport run() {
        FolderRun folder_run(settings);
        return folder_run.over(src.path(), dst.path());
    }

    TempDir src;
    TempDir dst;
    JobSettings settings;
};

TEST_F(ExtraOutputRun, EachOutputIsResampledFromTheSourceAndCountedOneByOne) {
    gradient(400, 300).pngsave((src / "a.png").string().c_str());
    gradient(300, 400).jpegsave((src / "b.jpg").string().c_str());
    settings.set_mode("fit");
    settings.set_max_width("40");
    settings.set_max_height("40");
    // The last at the source's own size: made from the small main output, it could not be.
    settings.set_extra_outputs(
        {"pad:64x32:png:_pad", "percent:100:png:_full", "fill:20x40:png:_fill"});
    Recorder recorder;
    {
        // The block ends the batch before the report is read; the recorder stands outside it, as
        // the batch's events go to it until then.
        BatchRun batch(settings, recorder.events());
        ASSERT_EQ(batch._start(src.str(), dst.str()).check, StartCheck::started);
        recorder.wait();
    }
    EXPECT_EQ(recorder.progress.size(), 2u) << "progress counts sources";
    const RunReport& report = recorder.report;
    EXPECT_EQ(report.ok, 2);
    // Extra outputs are counted per source, files over the whole run: 2 sources times 1 main and 3
    // extra outputs make 8.
    EXPECT_EQ(report.extra_outputs, 3);
    EXPECT_EQ(report.outputs_written, 8);
    EXPECT_EQ(report.outputs_failed, 0);
    // The front of an empty list is not touched: googletest evaluates the message only when the
    // check fails.
    EXPECT_TRUE(report.errors.empty()) << report.errors.front();
    const struct {
        const char* file;
        int width, height;
    } expected[] = {
        {"a.jpg", 40, 30}, {"a_pad.png", 64, 32}, {"a_full.png", 400, 300}, {"a_fill.png", 20, 40},
        {"b.jpg", 30, 40}, {"b_pad.png", 64, 32}, {"b_full.png", 300, 400}, {"b_fill.png", 20, 40},
    };
    uint64_t bytes = 0;
    for (const auto& e : expected) {
        SCOPED_TRACE(e.file);
        const VImage out = load(dst / e.file);
        EXPECT_EQ(out.width(), e.width);
        EXPECT_EQ(out.height(), e.height);
        bytes += fs::file_size(dst / e.file);
    }
    EXPECT_EQ(report.bytes_written, bytes);
    // At its own size, the lossless output holds the source's pixels.
    const VImage full = load(dst / "a_full.png");
    const VImage source = load(src / "a.png");
    EXPECT_EQ((full - source).abs().max(), 0.0);
}

TEST_F(ExtraOutputRun, AnOutputThatFailsFailsAlone) {
    gradient(80, 60).pngsave((src / "a.png").string().c_str());
    gradient(80, 60).pngsave((src / "b.png").string().c_str());
    // Overwriting is on so that a_t.png is tried at all: by default an output that is there
    // already is skipped.
    settings.set_overwrite(true);
    settings.set_extra_outputs({"fit:20x20:png:_t", "fit:10x10:webp:_w"});
    // A folder where one output of a.png goes: that output cannot be placed.
    fs::create_directory(dst / "a_t.png");
    Recorder recorder;
    {
        BatchRun batch(settings, recorder.events());
        ASSERT_EQ(batch._start(src.str(), dst.str()).check, StartCheck::started);
        recorder.wait();
    }
    const RunReport& report = recorder.report;
    // The source with an output that failed is told as failing as it finishes, the other not.
    ASSERT_EQ(recorder.weights.size(), 2u);
    // weights and progress are filled in step, one entry per source, so index i means the same
    // source in both and the order they finish in does not matter.
    for (size_t i = 0; i < recorder.weights.size(); ++i)
        EXPECT_EQ(recorder.weights[i].failed, recorder.progress[i].second == "a.png")
            << recorder.progress[i].second;
    EXPECT_EQ(report.ok, 2) << "a.png's other outputs were written";
    EXPECT_EQ(report.outputs_written, 5);
    EXPECT_EQ(report.outputs_failed, 1);
    EXPECT_EQ(report.finished(), 2);
    ASSERT_EQ(report.failures.size(), 1u);
    // one_output tells the loss of one file from that of a whole source, and the name is then the
    // output's, not a.png.
    EXPECT_TRUE(report.failures[0].one_output);
    EXPECT_EQ(report.failures[0].name, "a_t.png");
    EXPECT_FALSE(error_of(report, "a_t.png").empty());
    for (const char* written : {"a.jpg", "a_w.webp", "b.jpg", "b_t.png", "b_w.webp"})
        EXPECT_TRUE(fs::is_regular_file(dst / written)) << written;
    EXPECT_TRUE(fs::is_directory(dst / "a_t.png"));
}

TEST_F(ExtraOutputRun, OutputsThereAlreadyAreSkippedOneByOne) {
    gradient(80, 60).pngsave((src / "a.png").string().c_str());
    settings.set_extra_outputs({"fit:20x20:png:_t"});
    ASSERT_EQ(run().outputs_written, 2);
    fs::remove(dst / "a_t.png");
    const RunReport again = run();
    EXPECT_EQ(again.ok, 1);
    EXPECT_EQ(again.outputs_written, 1);
    EXPECT_EQ(again.outputs_skipped, 1);
    EXPECT_TRUE(fs::is_regular_file(dst / "a_t.png"));
    fs::remove(dst / "a.jpg");
    const RunReport third = run();
    // A source counts as skipped when all its outputs are there; with one written it is ok,
    // whether that is the main or an extra one.
    EXPECT_EQ(third.ok, 1);
    EXPECT_EQ(third.skipped, 0);
    EXPECT_EQ(third.outputs_skipped, 1);
    EXPECT_EQ(third.outputs_written, 1);
    const RunReport all_there = run();
    EXPECT_EQ(all_there.skipped, 1);
    EXPECT_EQ(all_there.outputs_skipped, 2);
}

TEST_F(ExtraOutputRun, OutputsThatWouldShareANameAreRefusedBeforeAnythingIsWritten) {
    gradient(80, 60).pngsave((src / "a.png").string().c_str());
    settings.set_suffix("_t");
    // Main and extra output would both be a_t.jpg. The settings take this without complaint; the
    // run refuses it, as one failure for the whole source that counts as two failed outputs.
    settings.set_extra_outputs({"fit:20x20:jpg:_t"});
    const RunReport report = run();
    EXPECT_EQ(report.ok, 0);
    EXPECT_EQ(report.outputs_failed, 2);
    ASSERT_EQ(report.failures.size(), 1u);
    EXPECT_FALSE(report.failures[0].one_output);
    EXPECT_EQ(report.failures[0].failure.kind, FailureKind::extra_output_suffix_taken);
    EXPECT_TRUE(dst.names().empty());
}

// A photo-like JPEG: grain on colour ramps, so that pixels resampled along another path, or from
// another output, do not come out the same.
void save_grainy_jpeg(const fs::path& path, int width, int height, int orientation) {
    // One band of noise is added to all three colours, so the grain changes brightness alike in
    // each; the cast then clips sums outside 0 to 255.
    const VImage grain = VImage::gaussnoise(width, height, VImage::option()->set("sigma", 40.0));
    VImage photo = (gradient(width, height) + grain.bandjoin(grain).bandjoin(grain))
                       .cast(VIPS_FORMAT_UCHAR)
                       .copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
    // The tag alone says how to turn the photo: with 6, pixels stored 1200 wide and 800 high stay
    // so, and upright the photo is 800 by 1200.
    photo.set("orientation", orientation);
    photo.jpegsave(path.string().c_str(), VImage::option()->set("Q", 95));
}

TEST_F(ExtraOutputRun, EachOutputOfAJpegIsCloseToTheOneItsOwnRunWouldMake) {
    struct Output {
        const char* mode;
        const char *first, *second;  // the box, the exact size or the percent
        const char* suffix;
        bool same;  // decoded at the reduction its own run decodes at: the very same pixels
    };
    // The photo is 1200 pixels on its long side, so the box of 320 shrinks it by 3.75, 216 by
    // about 5.6 and 80 by 15. A JPEG can be decoded straight to a half, a quarter or an eighth,
    // and the more an output shrinks, the smaller the decoded photo it can start from; sharing one
    // decode holds it to what the largest of the sharers needs.
    const struct {
        int orientation;
        std::vector<Output> outputs;  // the main output first
    } cases[] = {
        // The main output alone needs the photo whole; the others share it at half its size.
        {1,
         {{"fit", "320", "240", "", true},
          {"pad", "216", "216", "_sq", true},
          {"fit", "80", "80", "_t", false}}},
        // The same, turned upright from the way it is stored.
        {6,
         {{"fit", "240", "320", "", true},
          {"fit", "80", "80", "_t", false},
          {"pad", "216", "216", "_sq", true}}},
        // Two outputs need it whole: it is decoded whole once, for all of them.
        {1,
         {{"fit", "320", "240", "", true},
          {"percent", "30", "", "_b", true},
          {"fit", "80", "80", "_t", false}}},
    };
    // Joint and separate runs get an output's values from the same place, so that they differ in
    // the decoding alone. PNG keeps the resampled pixels as they are, where a lossy format would
    // add differences of its own.
    const auto set_size = [](JobSettings& own, const Output& output) {
        own.set_mode(output.mode);
        own.set_out_format("png");
        own.set_suffix(output.suffix);
        if (std::string(output.mode) == "percent") {
            own.set_percent(output.first);
        } else if (std::string(output.mode) == "fit") {
            own.set_max_width(output.first);
            own.set_max_height(output.second);
        } else {
            own.set_exact_width(output.first);
            own.set_exact_height(output.second);
        }
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("orientation " + std::to_string(c.orientation) + ", beside " +
                     c.outputs[1].mode + " " + c.outputs[1].first);
        const TempDir photos;
        // Written once for each case and read by all its runs: the noise need not be the same from
        // one call to the next.
        save_grainy_jpeg(photos / "p.jpg", 1200, 800, c.orientation);
        JobSettings together;
        set_size(together, c.outputs.front());
        std::vector<std::string> extras;
        for (size_t i = 1; i < c.outputs.size(); ++i) {
            const Output& o = c.outputs[i];
            extras.push_back(extra_output_text(o.mode, o.first, o.second, "png", o.suffix));
        }
        together.set_extra_outputs(extras);
        const TempDir all;
        ASSERT_EQ(FolderRun(together).over(photos.path(), all.path()).outputs_written,
                  int(c.outputs.size()));
        for (const Output& output : c.outputs) {
            const std::string file = std::string("p") + output.suffix + ".png";
            SCOPED_TRACE(file);
            JobSettings own;
            set_size(own, output);
            const TempDir alone;
            ASSERT_EQ(FolderRun(own).over(photos.path(), alone.path()).ok, 1);
            const VImage mine = load(all / file);
            const VImage theirs = load(alone / file);
            ASSERT_EQ(mine.width(), theirs.width());
            ASSERT_EQ(mine.height(), theirs.height());
            const VImage difference = (mine.cast(VIPS_FORMAT_INT) - theirs).abs();
            if (output.same) {
                EXPECT_EQ(difference.max(), 0.0);
            } else {
                // Resampled from the photo at a larger size than its own run decodes it at.
                EXPECT_GT(difference.max(), 0.0);
                // The difference above zero shows that the decode really was shared; these two
                // bounds keep it small, below 2 of 255 levels on average and at most 24 in a
                // single band of a pixel.
                EXPECT_LT(difference.avg(), 2.0);
                EXPECT_LE(difference.max(), 24.0);
            }
        }
    }
}

TEST_F(ExtraOutputRun, ALargeSourceWithinASmallBudgetStillGivesEveryOutput) {
    // Held whole, this source would not fit beside its outputs' needs: each output then reads it
    // again, one after the other, each within the budget.
    gradient(3000, 3000).pngsave((src / "big.png").string().c_str());
    settings.set_mode("fit");
    settings.set_max_width("100");
    settings.set_max_height("100");
    settings.set_extra_outputs({"percent:10:png:_ten", "pad:50x20:webp:_pad"});
    FolderRun folder_run(settings);
    // 80 << 20 is 80 MiB. The picture's pixels, 3000 x 3000 in three bands, come to 27,000,000
    // bytes, about 26 MiB, before what an output needs to work. The limit goes in before over
    // starts the run.
    folder_run.batch.set_memory_limit(80ull << 20);
    const RunReport report = folder_run.over(src.path(), dst.path());
    EXPECT_TRUE(report.errors.empty()) << report.errors.front();
    EXPECT_EQ(report.outputs_written, 3);
    EXPECT_EQ(load(dst / "big.jpg").width(), 100);
    // A tenth of 3000: taken from the main output, 100 wide, it would have to be enlarged.
    EXPECT_EQ(load(dst / "big_ten.png").width(), 300);
    EXPECT_EQ(load(dst / "big_pad.webp").width(), 50);
}

TEST_F(ExtraOutputRun, TheEstimateCountsEveryExtraOutput) {
    gradient(120, 90).pngsave((src / "a.png").string().c_str());
    gradient(90, 120).pngsave((src / "b.png").string().c_str());
    // Mode and percent stay at their defaults here, and the doubling below needs these to match
    // the percent:50 png of the extra output.
    settings.set_out_format("png");
    const RunEstimate alone = estimate_run(settings, src.str(), dst.str());
    ASSERT_EQ(alone.sample, 2);
    // The same output again under another suffix weighs the same: twice the bytes in all.
    settings.set_extra_outputs({"percent:50:png:_again"});
    const RunEstimate doubled = estimate_run(settings, src.str(), dst.str());
    EXPECT_EQ(doubled.sample, 2);
    EXPECT_EQ(doubled.sample_bytes_out, 2 * alone.sample_bytes_out);
    EXPECT_TRUE(dst.names().empty()) << "nothing written";
}

}  // namespace
}  // namespace tolvane
