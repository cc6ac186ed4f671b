// The command's --recursive where permission bits bind: a folder that cannot be entered and one
// that can be listed but not searched, each one error line while the rest of the tree converts.
#include "batch_command.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace tolvane::testing {
namespace {

TEST(BatchOptIn, RecursiveMirrorsTheTreeAndNamesEachEntryByItsRelativePath) {
    TempDir src, dst;
    fs::create_directories(src / "trip" / "day 2");
    fs::create_directories(src / "locked");
    fs::create_directories(src / "unsearchable");
    gradient(40, 20).pngsave(platform::utf8_of(src / "top.png").c_str());
    gradient(40, 20).pngsave(platform::utf8_of(src / "unsearchable" / "hidden.png").c_str());
    gradient(40, 20).pngsave(platform::utf8_of(src / "trip" / "day 2" / "beach.png").c_str());
    write_file(src / "trip" / "broken.jpg", "not an image");
    gradient(40, 20).pngsave(platform::utf8_of(src / "locked" / "secret.png").c_str());
    for (const auto& entry : fs::recursive_directory_iterator(src.path()))
        open_to_all(entry.path());
    open_to_all(src.path());
    open_to_all(dst.path());
    fs::permissions(src / "locked", fs::perms::none);
    // Readable but not searchable (r--): its names can be listed, its files not opened.
    fs::permissions(src / "unsearchable",
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);

    const Result r = run_batch({"--recursive", "--jobs", "1", src.str(), dst.str()}, true);
    fs::permissions(src / "locked", fs::perms::owner_all);
    fs::permissions(src / "unsearchable", fs::perms::owner_all);
    EXPECT_EQ(r.status, 1) << r.output;
    // The files are listed in the order the folders give them, so only the set is fixed.
    std::set<std::string> progress;
    std::istringstream lines(r.output);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("[", 0) == 0 && line.find("/5] ") != std::string::npos)
            progress.insert(line.substr(line.find("] ") + 2));
    }
    EXPECT_EQ(progress, (std::set<std::string>{"top.png", "trip/day 2/beach.png", "trip/broken.jpg",
                                               "locked", "unsearchable"}))
        << r.output;
    const auto errors = lines_after(r.output, "Errors:");
    EXPECT_EQ(
        std::set<std::string>(errors.begin(), errors.end()),
        (std::set<std::string>{"trip/broken.jpg : not a PNG, JPEG, BMP, WebP, TIFF or GIF image",
                               "locked : cannot read this folder: Permission denied",
                               "unsearchable : cannot read this folder: Permission denied"}))
        << r.output;
    EXPECT_EQ(load(dst / "trip" / "day 2" / "beach.jpg").width(), 20);
    EXPECT_TRUE(fs::exists(dst / "top.jpg"));
    EXPECT_FALSE(fs::exists(dst / "locked"));

    // Without the option, the subfolders are not looked at.
    const TempDir flat;
    const Result off = run_batch({src.str(), flat.str()});
    EXPECT_EQ(off.status, 0) << off.output;
    EXPECT_EQ(flat.names(), std::vector<std::string>{"top.jpg"});
}

}  // namespace
}  // namespace tolvane::testing
