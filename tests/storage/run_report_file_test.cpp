// The report of a run as a script reads it: one JSON object whose layout the man page gives.
#include "storage/run_report_file.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <stdexcept>
#include <string>

#include "platform/utf8_paths.h"
#include "test_support.h"

namespace tolvane {
namespace {

using testing::listing;
using testing::read_file;
using testing::TempDir;
using testing::write_file;
using Json = nlohmann::json;

// A run of four entries, one of each outcome, the written one with two outputs.
RunReport four_entries() {
    // The totals are filled in by hand to agree with the sources below: 4 entries, of which 1
    // written, 1 skipped and 1 failed, leave 1 stopped, and 300 bytes written are the outputs' 100
    // + 200.
    RunReport report;
    report.src = "/photos";
    report.dst = "/photos/resized";
    report.total = 4;
    report.ok = 1;
    report.skipped = 1;
    report.bytes_written = 300;
    report.stopped = true;
    report.failures.push_back({"broken.jpg", {FailureKind::unknown, {}}});
    // Differs on purpose from the source's own error below, so the test can tell which of the two
    // texts reaches the source's "error" member.
    report.errors.push_back("broken.jpg : failed");
    // The fields go by position: name, outcome, bytes read, width, height, outputs and error. An
    // output is its path, bytes, width and height.
    report.sources = {
        {"trip/wide.png",
         SourceOutcome::written,
         1000,
         40,
         20,
         {{"/photos/resized/trip/wide.jpg", 100, 20, 10},
          {"/photos/resized/trip/wide.webp", 200, 8, 4}},
         {}},
        {"kept.png", SourceOutcome::skipped, 50, 0, 0, {}, {}},
        {"broken.jpg", SourceOutcome::failed, 12, 0, 0, {}, "not a PNG image"},
        {"later.png", SourceOutcome::stopped, 70, 0, 0, {}, {}},
    };
    return report;
}

// The expected path of a source, joined by std::filesystem so that the separator is the system's
// own. On POSIX "/photos" and "kept.png" give "/photos/kept.png".
std::string joined(const std::string& folder, const std::string& name) {
    return platform::utf8_of(platform::path_from_utf8(folder) / platform::path_from_utf8(name));
}

TEST(RunReportJson, CountsAndOneMemberPerSourceInOrder) {
    const JobSettings settings;
    const std::string text = run_report_json(four_entries(), settings);
    ASSERT_FALSE(text.empty());
    // The text ends with a newline, which the parser below would ignore, so it is checked on the
    // raw text.
    EXPECT_EQ(text.back(), '\n');
    const Json report = Json::parse(text);
    EXPECT_EQ(report["version"], RUN_REPORT_VERSION);
    EXPECT_EQ(report["source"], "/photos");
    EXPECT_EQ(report["destination"], "/photos/resized");
    EXPECT_EQ(report["stopped"], true);
    // bytes_in adds up every source whatever its outcome: 1000 + 50 + 12 + 70 = 1132. The report
    // has no such total of its own to copy.
    EXPECT_EQ(report["counts"], Json::parse(R"({"total": 4, "written": 1, "skipped": 1,
        "failed": 1, "stopped": 1, "bytes_in": 1132, "bytes_out": 300})"));

    const Json& sources = report["sources"];
    // Stops the test on a wrong count, since the loop below indexes up to the fourth source.
    ASSERT_EQ(sources.size(), 4u);
    const struct {
        const char* name;
        const char* outcome;
        // Held as Json so that a case can expect null. A source with no size, 0 by 0 in the
        // report, gives null for width and height, while its bytes_out stays the number 0; an
        // empty error text gives null too.
        Json width, height, bytes_out, error;
        size_t outputs;
    } cases[] = {
        {"trip/wide.png", "written", 40, 20, 300, nullptr, 2},
        {"kept.png", "skipped", nullptr, nullptr, 0, nullptr, 0},
        {"broken.jpg", "failed", nullptr, nullptr, 0, "not a PNG image", 0},
        {"later.png", "stopped", nullptr, nullptr, 0, nullptr, 0},
    };
    // Cases and sources are matched by index, so this also checks that the sources keep the order
    // of the report.
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        const Json& source = sources[i];
        EXPECT_EQ(source["name"], c.name) << c.name;
        EXPECT_EQ(source["input"], joined("/photos", c.name)) << c.name;
        EXPECT_EQ(source["outcome"], c.outcome) << c.name;
        EXPECT_EQ(source["width"], c.width) << c.name;
        EXPECT_EQ(source["height"], c.height) << c.name;
        EXPECT_EQ(source["bytes_out"], c.bytes_out) << c.name;
        EXPECT_EQ(source["error"], c.error) << c.name;
        EXPECT_EQ(source["outputs"].size(), c.outputs) << c.name;
    }
    EXPECT_EQ(sources[0]["bytes_in"], 1000);
    // The second output must stay second. Comparing parsed objects ignores the order of their
    // members but not a missing or extra one.
    EXPECT_EQ(sources[0]["outputs"][1], Json::parse(R"({"path": "/photos/resized/trip/wide.webp",
        "bytes": 200, "width": 8, "height": 4})"));
}

// A text that reads as a number is written as that number: "300k" becomes 300000, so k stands for
// 1000 and not 1024. One that does not read is kept as typed, which lets a script see what was
// given, and an empty largest size becomes null.
TEST(RunReportJson, OptionsAreNumbersWhereTheyReadAndTheTextOtherwise) {
    const struct {
        const char* what;
        // The setter under test, called through a member pointer; all those listed take the text
        // as typed, numbers included.
        void (JobSettings::*set)(std::string);
        std::string typed;
        const char* member;
        Json written;
    } cases[] = {
        {"a whole number", &JobSettings::set_percent, "75", "percent", 75},
        {"a fraction, truncated as a run reads it", &JobSettings::set_max_width, "12.7",
         "max_width", 12},
        {"a text that does not read", &JobSettings::set_exact_height, "abc", "exact_height", "abc"},
        {"no largest size", &JobSettings::set_max_file_size, "", "max_file_size", nullptr},
        {"a largest size", &JobSettings::set_max_file_size, "300k", "max_file_size", 300000},
        {"a largest size that does not read", &JobSettings::set_max_file_size, "lots",
         "max_file_size", "lots"},
        {"the mode", &JobSettings::set_mode, "pad", "mode", "pad"},
        {"a suffix not UTF-8", &JobSettings::set_suffix, "_caf\xe9", "suffix", "_caf\\xe9"},
        {"a resolution", &JobSettings::set_dpi, "300", "dpi", 300},
        {"a resolution that does not read", &JobSettings::set_dpi, "many", "dpi", "many"},
        {"an anchor", &JobSettings::set_anchor, "attention", "anchor", "attention"},
    };
    for (const auto& c : cases) {
        // New settings for each case, so that no earlier value carries over. The empty report is
        // enough, as the options come from the settings.
        JobSettings settings;
        (settings.*c.set)(c.typed);
        const Json options = Json::parse(run_report_json(RunReport{}, settings))["options"];
        EXPECT_EQ(options[c.member], c.written) << c.what;
    }
    // Every setting of the command is there, with its default.
    EXPECT_EQ(Json::parse(run_report_json(RunReport{}, JobSettings{}))["options"],
              Json::parse(R"({"mode": "percent", "percent": 50, "max_width": 1920,
        "max_height": 1080, "exact_width": 1080, "exact_height": 1080, "format": "jpg",
        "quality": 85, "background": "#FFFFFF", "suffix": "", "overwrite": false,
        "no_enlarge": false, "keep_dates": false, "metadata": "strip", "recursive": false,
        "max_file_size": null, "anchor": "centre", "never_larger": false, "dpi": null,
        "also": []})"));
}

// A valid UTF-8 name comes back from the parser unchanged, even with a newline and an escape
// character in it. A byte that is not UTF-8 cannot stand in JSON, so 0xE9 becomes the four
// characters \xe9, and the name read back is that escaped form, not the original bytes.
TEST(RunReportJson, NamesStayAsTheyAreAndBytesNotUtf8AreEscaped) {
    RunReport report;
    report.src = "/in";
    report.sources = {
        {"été\n\x1b[31m.png", SourceOutcome::skipped, 1, 0, 0, {}, {}},
        {"caf\xe9.png", SourceOutcome::written, 1, 4, 4, {{"/out/caf\xe9.jpg", 9, 2, 2}}, {}},
    };
    const std::string text = run_report_json(report, JobSettings{});
    // Parsing checks the whole text is UTF-8, which JSON requires.
    const Json sources = Json::parse(text)["sources"];
    EXPECT_EQ(sources[0]["name"], "été\n\x1b[31m.png");
    EXPECT_NE(text.find(R"("été\n\u001b[31m.png")"), std::string::npos) << text;
    EXPECT_EQ(sources[1]["name"], "caf\\xe9.png");
    // The folder is joined to the name already escaped, as the path in the report carries the same
    // four characters.
    EXPECT_EQ(sources[1]["input"], joined("/in", "caf\\xe9.png"));
    EXPECT_EQ(sources[1]["outputs"][0]["path"], "/out/caf\\xe9.jpg");
}

TEST(SaveRunReport, WritesTheReportWholeOrLeavesNothing) {
    const TempDir tmp;
    const RunReport report = four_entries();
    const JobSettings settings;
    const auto target = tmp.path() / "reports" / "run.json";
    save_run_report(target, report, settings);
    // The file holds exactly the text of run_report_json, final newline included, so the tests of
    // that text hold for the file as well.
    EXPECT_EQ(read_file(target), run_report_json(report, settings));
    EXPECT_EQ(listing(target.parent_path()), "run.json\n");

    // Into a folder that is a file: refused with the system's reason, nothing made.
    write_file(tmp.path() / "file", "x");
    // The parent is a regular file, so no folder can be made there; the call must throw and not
    // just return.
    EXPECT_THROW(save_run_report(tmp.path() / "file" / "run.json", report, settings),
                 std::runtime_error);
    EXPECT_EQ(read_file(tmp.path() / "file"), "x");
    // Neither a temporary file nor a new folder may remain beside the two entries made above.
    EXPECT_EQ(listing(tmp.path()), "file\nreports\n");
}

}  // namespace
}  // namespace tolvane
