// Lanes in worker processes (--processes): what a run prints, writes and reports is what it
// would with every lane in one process, and a worker that ends before it is done fails only the
// files it was converting.
#include "batch_command.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <regex>

namespace tolvane::testing {
namespace {

// A folder with what a run meets: images of several sizes and formats, files that are not images,
// an empty one, two sources whose outputs coincide, and one that needs more memory than the run
// is given.
void fill_mixed_folder(const fs::path& src) {
    for (int i = 0; i < 24; ++i) {
        const std::string name = "f" + std::string(i < 10 ? "0" : "") + std::to_string(i);
        const vips::VImage picture = gradient(40 + 7 * i, 30 + 5 * i);
        save_by_name(picture, src / (name + (i % 3 == 0 ? ".png" : i % 3 == 1 ? ".jpg" : ".webp")));
    }
    write_file(src / "notes.jpg", "not an image at all");
    write_file(src / "empty.png", "");
    write_cut_jpeg(src / "cut.jpg");
    gradient(50, 40).pngsave((src / "same.png").string().c_str());
    gradient(60, 30).jpegsave((src / "same.jpg").string().c_str());
    vips::VImage::black(8000, 6000, vips::VImage::option()->set("bands", 3))
        .cast(VIPS_FORMAT_UCHAR)
        .pngsave((src / "huge.png").string().c_str());
}

// The output with the destination's own name taken out, and the progress lines apart: their
// numbers count in order, but which file finishes when is the machine's.
struct Printed {
    std::vector<std::string> progress_names;  // sorted
    std::vector<std::string> numbers;         // "[1/31]"... in the order printed
    std::string rest;                         // every other line, in order
};

Printed printed(const std::string& output, const fs::path& dst) {
    Printed result;
    std::istringstream lines(output);
    const std::regex progress(R"(^(\[\d+/\d+\]) (.*)$)");
    for (std::string line; std::getline(lines, line);) {
        std::smatch match;
        if (std::regex_match(line, match, progress)) {
            result.numbers.push_back(match[1]);
            result.progress_names.push_back(match[2]);
            continue;
        }
        for (size_t at = line.find(dst.string()); at != std::string::npos;
             at = line.find(dst.string()))
            line.replace(at, dst.string().size(), "DST");
        result.rest += line + "\n";
    }
    std::sort(result.progress_names.begin(), result.progress_names.end());
    return result;
}

std::map<std::string, std::string> files_in(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(folder))
        files[entry.path().filename().string()] = read_file(entry.path());
    return files;
}

TEST(BatchWorkers, TheLinesOutputsAndCountsAreThoseOfOneProcess) {
    TempDir src, out;
    fill_mixed_folder(src.path());
    const auto run = [&](const std::string& processes) {
        const fs::path dst = out / ("into-" + processes);
        const Result result =
            run_batch({"--mode", "fit", "--max", "32x32", "--format", "png", "--jobs", "4",
                       "--processes", processes, "--memory-limit", "68", src.str(), dst.string()});
        return std::tuple{result.status, printed(result.output, dst), files_in(dst)};
    };
    const auto [status, lines, files] = run("1");
    EXPECT_EQ(status, 1);
    // Every entry is told once; the error lines name the four failures, the huge one among them.
    ASSERT_EQ(lines.numbers.size(), 30u);
    EXPECT_NE(lines.rest.find("huge.png : "), std::string::npos) << lines.rest;
    EXPECT_NE(lines.rest.find("same.jpg : "), std::string::npos) << lines.rest;
    EXPECT_EQ(files.size(), 25u);
    for (const std::string processes : {"2", "4"}) {
        const auto [other_status, other_lines, other_files] = run(processes);
        EXPECT_EQ(other_status, status) << processes;
        EXPECT_EQ(other_lines.numbers, lines.numbers) << processes;
        EXPECT_EQ(other_lines.progress_names, lines.progress_names) << processes;
        EXPECT_EQ(other_lines.rest, lines.rest) << processes;
        // The same bytes, file for file.
        EXPECT_TRUE(other_files == files) << processes;
    }
}

TEST(BatchWorkers, AWorkerThatEndsFailsItsFileAndTheOthersAreConverted) {
    TempDir src, dst;
    for (int i = 0; i < 12; ++i)
        gradient(48, 36).pngsave((src / ("g" + std::to_string(i) + ".png")).string().c_str());
    const ScopedEnv ends("TOLVANE_TEST_WORKER_ENDS_ON", "g5.png");
    const Result result = run_batch({"--mode", "percent", "--percent", "50", "--format", "png",
                                     "--jobs", "2", "--processes", "2", src.str(), dst.str()});
    EXPECT_EQ(result.status, 1) << result.output;
    EXPECT_NE(result.output.find("g5.png : the process converting it ended before it was done (3)"),
              std::string::npos)
        << result.output;
    EXPECT_NE(result.output.find("11 image(s) processed."), std::string::npos) << result.output;
    std::vector<std::string> expected;
    for (int i = 0; i < 12; ++i) {
        if (i != 5)
            expected.push_back("g" + std::to_string(i) + ".png");
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(dst.names(), expected);
}

}  // namespace
}  // namespace tolvane::testing
