// The window's presets and the run's report, as a script uses them through the command.
#include "../core/fixtures.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/utf8_paths.h"
#include "program_run.h"

namespace tolvane::testing {
namespace {

struct CommandRun {
    int status = -1;
    std::string out;
    std::string err;
};

// The command with the settings folder (through APPDATA) in a scratch folder of the test's own.
class PresetsAndReport : public ::testing::Test {
  protected:
    CommandRun run(const std::vector<std::string>& args) const {
        const TempDir files;
        const int status = run_program(
            {platform::path_from_utf8(TOLVANE_BATCH), args, files / "out", files / "err", "C"});
        return {status, read_output(files / "out"), read_output(files / "err")};
    }
    void store(const std::string& name, const std::string& content) const {
        fs::create_directories(settings_folder);
        write_file(settings_folder / name, content);
    }

    TempDir home;
    ScopedEnv appdata{"APPDATA", home.str()};
    fs::path settings_folder = home / "Tolvane";
    TempDir src, dst;
};

TEST_F(PresetsAndReport, TheListIsWhatTheWindowShows) {
    const struct {
        const char* what;
        const char* presets;  // nullptr: no file
        const char* config;   // nullptr: no file
        std::string list;
    } cases[] = {
        {"the file's presets, numbers read as the window reads them",
         R"({"Thumb": [64, 32], "Banner": ["820", 312.9]})", nullptr,
         "820\t312\tBanner\n64\t32\tThumb\n"},
        {"no file: the built-in presets of the window's language", nullptr, R"({"lang": "fr"})",
         "820\t312\tBannière Facebook\n1080\t1080\tCarré réseaux sociaux\n"
         "1280\t720\tMiniature YouTube\n1080\t1920\tStory / Reel\n"},
        {"an empty file: the built-in ones too", "{}", R"({"lang": "en"})",
         "820\t312\tFacebook cover\n1080\t1080\tSocial square\n1080\t1920\tStory / Reel\n"
         "1280\t720\tYouTube thumbnail\n"},
    };
    for (const auto& c : cases) {
        fs::remove_all(settings_folder);
        if (c.presets)
            store("presets.json", c.presets);
        if (c.config)
            store("config.json", c.config);
        const CommandRun listed = run({"--list-presets"});
        EXPECT_EQ(listed.status, 0) << c.what;
        EXPECT_EQ(listed.out, c.list) << c.what;
        EXPECT_EQ(listed.err, "") << c.what;
    }
    // Only read: nothing is written into the settings folder.
    EXPECT_EQ(listing(settings_folder), "config.json\npresets.json\n");
}

TEST_F(PresetsAndReport, APresetFileThatDoesNotReadIsOneLineAndTheBuiltInOnesStandIn) {
    store("config.json", R"({"lang": "en"})");
    for (const std::string& broken :
         {std::string("{\"Thumb\": [64]}"), std::string("not json"), std::string(2 << 20, '{')}) {
        store("presets.json", broken);
        const CommandRun listed = run({"--list-presets"});
        EXPECT_EQ(listed.status, 0);
        EXPECT_EQ(listed.err, "tolvane-batch: the presets file " +
                                  platform::utf8_of(settings_folder / "presets.json") +
                                  " cannot be read: the built-in presets stand in for it\n");
        EXPECT_EQ(std::count(listed.out.begin(), listed.out.end(), '\n'), 4) << listed.out;
        EXPECT_NE(listed.out.find("\tSocial square\n"), std::string::npos) << listed.out;
        // Left as it was, for the window to keep beside it before it writes.
        EXPECT_EQ(read_file(settings_folder / "presets.json"), broken);
    }
}

TEST_F(PresetsAndReport, APresetSizesTheRunAndFlagsOnTheLineWinOverIt) {
    store("presets.json", R"({"Thumb": [64, 32]})");
    gradient(40, 20).pngsave(platform::utf8_of(src / "wide.png").c_str());
    const struct {
        std::vector<std::string> options;
        int width, height;
    } cases[] = {
        {{"--preset", "Thumb"}, 64, 32},  // pad: the canvas's size
        {{"--preset", "Thumb", "--exact", "30x30"}, 30, 30},
        {{"--mode", "fit", "--max", "20x20", "--preset", "Thumb"}, 20, 10},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = c.options;
        args.insert(args.end(), {"--format", "png", "--overwrite", src.str(), dst.str()});
        const CommandRun r = run(args);
        ASSERT_EQ(r.status, 0) << r.err;
        const vips::VImage out = load(dst / "wide.png");
        EXPECT_EQ(out.width(), c.width) << c.options.back();
        EXPECT_EQ(out.height(), c.height) << c.options.back();
    }
}

TEST_F(PresetsAndReport, AnUnknownPresetIsAUsageErrorThatNamesItAlone) {
    store("presets.json", R"({"Thumb": [64, 32]})");
    gradient(40, 20).pngsave(platform::utf8_of(src / "wide.png").c_str());
    const CommandRun r = run({"--preset", "thumb", src.str(), (dst / "out").string()});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "tolvane-batch: unknown preset \"thumb\" for --preset (see --help)\n");
    EXPECT_EQ(listing(dst.path()), "");  // nothing made
}

TEST_F(PresetsAndReport, TheReportTellsEachSourceAsTheRunLeftIt) {
    gradient(40, 20).pngsave(platform::utf8_of(src / "wide.png").c_str());
    gradient(20, 40).pngsave(platform::utf8_of(src / "tall.png").c_str());
    write_file(src / "broken.jpg", "not an image");
    const fs::path report_path = home / "reports" / "run.json";
    const CommandRun r = run({"--mode", "percent", "--percent", "50", "--format", "webp",
                              "--report", platform::utf8_of(report_path), src.str(), dst.str()});
    EXPECT_EQ(r.status, 1) << r.err;
    const nlohmann::json report = nlohmann::json::parse(read_file(report_path));
    EXPECT_EQ(listing(report_path.parent_path()), "run.json\n");  // no temporary file left
    EXPECT_EQ(report["version"], 1);
    EXPECT_EQ(report["destination"], dst.str());
    EXPECT_EQ(report["options"]["format"], "webp");
    EXPECT_EQ(report["options"]["percent"], 50);
    EXPECT_EQ(report["counts"]["total"], 3);
    EXPECT_EQ(report["counts"]["written"], 2);
    EXPECT_EQ(report["counts"]["failed"], 1);
    ASSERT_EQ(report["sources"].size(), 3u);
    uint64_t bytes_out = 0;
    for (const auto& source : report["sources"]) {
        const std::string name = source["name"];
        EXPECT_EQ(platform::path_from_utf8(source["input"].get<std::string>()), src / name);
        EXPECT_EQ(source["bytes_in"], fs::file_size(src / name)) << name;
        if (name == "broken.jpg") {
            EXPECT_EQ(source["outcome"], "failed");
            EXPECT_TRUE(source["outputs"].empty());
            EXPECT_NE(r.out.find("broken.jpg : " + source["error"].get<std::string>() + "\n"),
                      std::string::npos)
                << r.out;
            continue;
        }
        EXPECT_EQ(source["outcome"], "written") << name;
        EXPECT_EQ(source["error"], nullptr) << name;
        ASSERT_EQ(source["outputs"].size(), 1u) << name;
        const auto& output = source["outputs"][0];
        const fs::path written = platform::path_from_utf8(output["path"].get<std::string>());
        EXPECT_EQ(written, dst / (name.substr(0, name.size() - 4) + ".webp"));
        EXPECT_EQ(output["bytes"], fs::file_size(written)) << name;
        const vips::VImage image = load(written);
        EXPECT_EQ(output["width"], image.width()) << name;
        EXPECT_EQ(output["height"], image.height()) << name;
        EXPECT_EQ(source["width"], image.width() * 2) << name;
        EXPECT_EQ(source["height"], image.height() * 2) << name;
        bytes_out += fs::file_size(written);
    }
    EXPECT_EQ(report["counts"]["bytes_out"], bytes_out);
}

// With extra outputs an entry lists each output written, and one that failed alone leaves the
// entry written with that output's line as its error; the entries still add up to the total.
TEST_F(PresetsAndReport, TheReportListsEveryOutputOfASource) {
    gradient(40, 20).pngsave(platform::utf8_of(src / "wide.png").c_str());
    gradient(20, 40).pngsave(platform::utf8_of(src / "tall.png").c_str());
    fs::create_directories(dst / "tall_t.png");  // where an extra output cannot be placed
    const fs::path report_path = home / "run.json";
    const CommandRun r = run({"--overwrite", "--also", "fit:10x10:png:_t", "--report",
                              platform::utf8_of(report_path), src.str(), dst.str()});
    EXPECT_EQ(r.status, 1) << r.err;
    const nlohmann::json report = nlohmann::json::parse(read_file(report_path));
    EXPECT_EQ(report["options"]["also"], nlohmann::json::array({"fit:10x10:png:_t"}));
    const auto& counts = report["counts"];
    EXPECT_EQ(counts["total"], 2);
    EXPECT_EQ(counts["written"], 2);
    EXPECT_EQ(counts["failed"], 0);
    EXPECT_EQ(counts["outputs_written"], 3);
    EXPECT_EQ(counts["outputs_failed"], 1);
    for (const auto& source : report["sources"]) {
        const std::string name = source["name"];
        const std::string base = name.substr(0, name.size() - 4);
        EXPECT_EQ(source["outcome"], "written") << name;
        std::vector<fs::path> written;
        uint64_t bytes = 0;
        for (const auto& output : source["outputs"]) {
            written.push_back(platform::path_from_utf8(output["path"].get<std::string>()));
            EXPECT_EQ(output["bytes"], fs::file_size(written.back())) << name;
            EXPECT_EQ(output["width"], load(written.back()).width()) << name;
            bytes += output["bytes"].get<uint64_t>();
        }
        EXPECT_EQ(source["bytes_out"], bytes) << name;
        if (name == "wide.png") {
            EXPECT_EQ(written, (std::vector{dst / "wide.jpg", dst / "wide_t.png"}));
            EXPECT_EQ(source["outputs"][1]["width"], 10);
            EXPECT_EQ(source["error"], nullptr);
        } else {
            EXPECT_EQ(written, (std::vector{dst / "tall.jpg"}));
            const std::string error = source["error"];
            EXPECT_EQ(error.rfind("tall_t.png : ", 0), 0u) << error;
            EXPECT_NE(r.out.find(error + "\n"), std::string::npos) << r.out;
        }
    }
}

TEST_F(PresetsAndReport, AReportThatCannotBeWrittenIsOneLineAndTheOutputsStay) {
    gradient(40, 20).pngsave(platform::utf8_of(src / "wide.png").c_str());
    write_file(home / "file", "x");
    const std::string report = platform::utf8_of(home / "file" / "run.json");
    const CommandRun r = run({"--report", report, src.str(), dst.str()});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err.rfind("tolvane-batch: The report cannot be written: " + report + ": ", 0), 0u)
        << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_TRUE(fs::exists(dst / "wide.jpg"));
    EXPECT_EQ(read_file(home / "file"), "x");
}

}  // namespace
}  // namespace tolvane::testing
