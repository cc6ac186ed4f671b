// The record a run keeps of each entry of its list, for the report a script reads.
#include "core/batch_run.h"

#include "fixtures.h"
#include "run_recorder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <string>

#include "platform/utf8_paths.h"

namespace tolvane {
namespace {

using namespace tolvane::testing;

// Each test makes its BatchRun as a local, so the run is destroyed before the recorder its
// callbacks point to.
class RunRecords : public ::testing::Test {
  protected:
    // The records by name; each name once.
    std::map<std::string, SourceRecord> by_name() const {
        std::map<std::string, SourceRecord> records;
        // emplace refuses a name it already holds, so a second record for one entry fails the test
        // instead of hiding behind the first.
        for (const SourceRecord& record : recorder.report.sources)
            EXPECT_TRUE(records.emplace(record.name, record).second) << record.name;
        return records;
    }

    JobSettings settings;
    Recorder recorder;
    TempDir src, dst;
};

// One run over four files gives the three outcomes written, skipped and failed; each record is
// then checked against the table, the files on disk and the report's totals.
TEST_F(RunRecords, EachEntryHasOneRecordOfItsOutcomeSizesAndOutputs) {
    gradient(40, 20).pngsave((src / "wide.png").string().c_str());
    gradient(30, 60).pngsave((src / "tall.png").string().c_str());
    gradient(10, 10).pngsave((src / "kept.png").string().c_str());
    // Its place is the one kept.png's output would take, and overwriting is not turned on, so
    // kept.png is skipped.
    write_file(dst / "kept.jpg", "an earlier output");
    write_file(src / "broken.jpg", "not an image");
    settings.set_mode("fit");
    // The box is 20 by 20 and the tighter side sets the scale: 40x20 is halved to 20x10, and 30x60
    // is cut to a third, 10x20.
    settings.set_max_width("20");
    settings.set_max_height("20");
    BatchRun run(settings, recorder.events());
    // wait() has no time limit, so the test must end here if the run did not start.
    ASSERT_EQ(run._start(src.str(), dst.str()).check, StartCheck::started);
    recorder.wait();
    const RunReport& report = recorder.report;
    EXPECT_EQ(report.src, src.str());
    ASSERT_EQ(report.sources.size(), 4u);
    // In the order of the list, which the error lines keep too.
    EXPECT_EQ(report.errors.front().rfind("broken.jpg : ", 0), 0u);

    const auto records = by_name();
    const struct {
        std::string name;
        SourceOutcome outcome;
        int width_in, height_in;
        std::string output;  // "" for none
        int width, height;
    } cases[] = {
        {"wide.png", SourceOutcome::written, 40, 20, "wide.jpg", 20, 10},
        {"tall.png", SourceOutcome::written, 30, 60, "tall.jpg", 10, 20},
        {"kept.png", SourceOutcome::skipped, 0, 0, "", 0, 0},
        {"broken.jpg", SourceOutcome::failed, 0, 0, "", 0, 0},
    };
    uint64_t bytes_out = 0;
    for (const auto& c : cases) {
        // Ends the test on a missing name, since at() below would throw.
        ASSERT_TRUE(records.count(c.name)) << c.name;
        const SourceRecord& record = records.at(c.name);
        EXPECT_EQ(record.outcome, c.outcome) << c.name;
        // The input's size is recorded whatever the outcome, for skipped and failed files too.
        EXPECT_EQ(record.bytes_in, fs::file_size(src / c.name)) << c.name;
        // Dimensions are known only for written files: kept.png is 10x10 on disk, yet its record
        // says 0 by 0.
        EXPECT_EQ(record.width_in, c.width_in) << c.name;
        EXPECT_EQ(record.height_in, c.height_in) << c.name;
        EXPECT_EQ(record.error.empty(), c.outcome != SourceOutcome::failed) << c.name;
        if (c.output.empty()) {
            EXPECT_TRUE(record.outputs.empty()) << c.name;
            continue;
        }
        ASSERT_EQ(record.outputs.size(), 1u) << c.name;
        const OutputRecord& output = record.outputs.front();
        EXPECT_EQ(platform::path_from_utf8(output.path), dst / c.output) << c.name;
        EXPECT_EQ(output.bytes, fs::file_size(dst / c.output)) << c.name;
        // The output is opened again, so the recorded size has to agree with the real file as well
        // as with the table.
        const vips::VImage written = load(dst / c.output);
        EXPECT_EQ(output.width, written.width()) << c.name;
        EXPECT_EQ(output.height, written.height()) << c.name;
        EXPECT_EQ(output.width, c.width) << c.name;
        EXPECT_EQ(output.height, c.height) << c.name;
        bytes_out += output.bytes;
    }
    // The error line's text, without its name.
    const std::string line = report.errors.front();
    // The separator is three characters long: in "broken.jpg : ..." it is found at 10, and the
    // text starts at 13.
    EXPECT_EQ(records.at("broken.jpg").error, line.substr(line.find(" : ") + 3));
    // Only this run's outputs count; the bytes of the earlier kept.jpg are not in the sum.
    EXPECT_EQ(report.bytes_written, bytes_out);
}

TEST_F(RunRecords, AStoppedRunRecordsWhatItLeftUndone) {
    for (const char* name : {"a.png", "b.png", "c.png"})
        gradient(20, 10).pngsave((src / name).string().c_str());
    BatchRun run(settings, recorder.events());
    // With one lane the first file is finished before the second starts, which makes the counts
    // below exact.
    run.set_lanes(1);
    std::atomic<int> started{0};
    // The second file to start raises the stop: it is abandoned and the third never starts.
    run.set_file_hook([&](const std::string&, const StopSignal&) {
        // Equality makes the stop be raised once, at the second call.
        if (++started == 2)
            run.stop();
    });
    ASSERT_EQ(run._start(src.str(), dst.str()).check, StartCheck::started);
    recorder.wait();
    ASSERT_TRUE(recorder.report.stopped);
    // The file that never started has a record too, so the list is complete even after a stop.
    ASSERT_EQ(recorder.report.sources.size(), 3u);
    int written = 0, stopped = 0;
    for (const SourceRecord& record : recorder.report.sources) {
        if (record.outcome == SourceOutcome::written) {
            ++written;
            EXPECT_EQ(record.outputs.size(), 1u) << record.name;
        } else {
            EXPECT_EQ(record.outcome, SourceOutcome::stopped) << record.name;
            EXPECT_TRUE(record.outputs.empty()) << record.name;
            // Being stopped is not a failure, so no error text goes with it.
            EXPECT_TRUE(record.error.empty()) << record.name;
            ++stopped;
        }
    }
    EXPECT_EQ(written, 1);
    EXPECT_EQ(stopped, 2);
    // The first record in the list is the one written: one lane takes them in order.
    EXPECT_EQ(recorder.report.sources.front().outcome, SourceOutcome::written);
}

}  // namespace
}  // namespace tolvane
