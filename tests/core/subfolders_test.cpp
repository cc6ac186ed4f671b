// Runs that include subfolders: the tree mirrored into the destination, what is never entered, and
// how entries are named in progress and errors.
#include "core/batch_run.h"

#include "fixtures.h"
#include "run_recorder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <set>

namespace tolvane {
namespace {

using namespace tolvane::testing;

class Subfolders : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::create_directories(src / "2024" / "june");
        fs::create_directories(src / ".thumbnails");
        fs::create_directories(src / "empty");
        fs::create_directories(src / "resized");  // the default destination, from a past run
        gradient(20, 10).pngsave((src / "a.png").string().c_str());
        gradient(20, 10).pngsave((src / "2024" / "b.png").string().c_str());
        gradient(20, 10).jpegsave((src / "2024" / "june" / "c.jpg").string().c_str());
        write_file(src / "2024" / "june" / "broken.jpg", "not an image at all");
        gradient(20, 10).pngsave((src / ".thumbnails" / "t.png").string().c_str());
        gradient(20, 10).pngsave((src / "resized" / "old.png").string().c_str());
        if (!made_link(src / "2024", src / "link-to-2024") ||
            !made_link(src / "a.png", src / "2024" / "linked.png"))
            GTEST_SKIP() << NO_LINKS_HERE;
    }

    StartResult start(const std::string& dst) {
        const StartResult result = run._start(src.str(), dst);
        if (result.check == StartCheck::started) {
            recorder.wait();
            recorder.done = false;
        }
        return result;
    }

    TempDir src;
    JobSettings settings;
    Recorder recorder;
    BatchRun run{settings, recorder.events()};
};

TEST_F(Subfolders, TheTreeIsMirroredAndTheDestinationHiddenFoldersAndLinksAreLeftOut) {
    settings.set_recursive(true);
    const StartResult result = start("");
    ASSERT_EQ(result.check, StartCheck::started);
    EXPECT_EQ(result.count, 5);
    EXPECT_EQ(files_under(src / "resized"),
              (std::set<std::string>{"a.jpg", "old.png", "2024/b.jpg", "2024/linked.jpg",
                                     "2024/june/c.jpg"}));
    // Folders are made for outputs only.
    EXPECT_FALSE(fs::exists(src / "resized" / "empty"));
    EXPECT_EQ(names_of(recorder),
              (std::set<std::string>{"a.png", "2024/b.png", "2024/linked.png", "2024/june/c.jpg",
                                     "2024/june/broken.jpg"}));
    EXPECT_EQ(recorder.report.ok, 4);
    EXPECT_EQ(recorder.report.errors,
              std::vector<std::string>{
                  "2024/june/broken.jpg : not a PNG, JPEG, BMP, WebP, TIFF or GIF image"});
    EXPECT_EQ(load(src / "resized" / "2024" / "june" / "c.jpg").width(), 10);

    // The outputs are not taken as sources the next time: the run finds the same files, there.
    EXPECT_EQ(start("").count, 5);
    EXPECT_EQ(recorder.report.skipped, 4);
}

TEST_F(Subfolders, ADestinationDeepInTheTreeIsNotEnteredAndOffChangesNothing) {
    const fs::path dst = src / "2024" / "out";
    settings.set_recursive(false);
    ASSERT_EQ(start(dst.string()).count, 1);
    EXPECT_EQ(files_under(dst), std::set<std::string>{"a.jpg"});

    settings.set_recursive(true);
    settings.set_overwrite(true);
    for (int pass = 0; pass < 2; ++pass) {
        ASSERT_EQ(start(dst.string()).count, 6) << pass;  // resized/old.png counts here
        EXPECT_EQ(files_under(dst), (std::set<std::string>{"a.jpg", "resized/old.jpg", "2024/b.jpg",
                                                           "2024/linked.jpg", "2024/june/c.jpg"}));
    }
}

TEST_F(Subfolders, OutputsOfOneFolderTakeTurnsAndOtherFoldersDoNotCollide) {
    // a.png and a.jpg of one folder share an output name; the same name in another folder does
    // not. Whatever the order of listing, a.jpg keeps its name and a.png fails.
    fs::remove_all(src / "2024");
    fs::create_directories(src / "x");
    fs::create_directories(src / "y");
    gradient(20, 10).pngsave((src / "x" / "a.png").string().c_str());
    gradient(20, 10).jpegsave((src / "x" / "a.jpg").string().c_str());
    gradient(20, 10).pngsave((src / "y" / "a.png").string().c_str());
    settings.set_recursive(true);
    run.set_lanes(4);
    const TempDir dst;
    ASSERT_EQ(start(dst.str()).check, StartCheck::started);
    EXPECT_EQ(recorder.report.ok, 4);  // a.png, resized/old.png, x/a.jpg and y/a.png
    EXPECT_EQ(recorder.report.skipped, 0);
    EXPECT_EQ(recorder.report.errors,
              std::vector<std::string>{
                  "x/a.png : its output x/a.jpg is also the output of x/a.jpg in this run"});
    EXPECT_TRUE(fs::exists(dst / "x" / "a.jpg"));
    EXPECT_TRUE(fs::exists(dst / "y" / "a.jpg"));
}

TEST_F(Subfolders, AFolderConvertedIntoItselfNeverReplacesAnotherSourceInASubfolder) {
    fs::remove_all(src / "2024");
    fs::create_directories(src / "x");
    gradient(20, 10).pngsave((src / "x" / "p.PNG").string().c_str());
    gradient(30, 10).pngsave((src / "x" / "p.png").string().c_str());
    settings.set_recursive(true);
    settings.set_out_format("keep");
    settings.set_overwrite(true);
    ASSERT_EQ(start(src.str()).check, StartCheck::started);
    // Whichever goes first, p.PNG's output would land on the source p.png.
    EXPECT_EQ(recorder.report.errors,
              std::vector<std::string>{
                  "x/p.PNG : its output would replace x/p.png, another source file of this run"});
    EXPECT_EQ(load(src / "x" / "p.png").width(), 15);
}

TEST_F(Subfolders, AnOutputFolderThatCannotBeMadeFailsItsFilesAlone) {
    const TempDir dst;
    write_file(dst / "2024", "a file where the folder should go");
    settings.set_recursive(true);
    ASSERT_EQ(start(dst.str()).check, StartCheck::started);
    EXPECT_EQ(recorder.report.ok, 2);  // a.png and resized/old.png
    ASSERT_EQ(recorder.report.errors.size(), 4u);
    for (const std::string& line : recorder.report.errors) {
        if (line.rfind("2024/june/broken.jpg : ", 0) != 0) {
            EXPECT_NE(line.find(" : cannot create the folder 2024"), std::string::npos) << line;
        }
    }
}

// A link put in the place of a source subfolder after the listing leads nowhere: that folder's
// files fail, and nothing outside the source is read.
TEST_F(Subfolders, ASubfolderSwappedForALinkAfterTheListingIsNotFollowed) {
    const TempDir elsewhere;
    fs::create_directories(elsewhere / "june");
    gradient(64, 32).pngsave((elsewhere / "b.png").string().c_str());
    const TempDir dst;
    settings.set_recursive(true);
    run.set_lanes(1);
    run.set_file_hook([&](const std::string& name, const StopSignal&) {
        if (name != "2024/b.png" || fs::is_symlink(src / "2024"))
            return;
        fs::rename(src / "2024", src / "2024-moved");
        fs::create_directory_symlink(elsewhere.path(), src / "2024");
    });
    ASSERT_EQ(start(dst.str()).check, StartCheck::started);
    for (const std::string& line : recorder.report.errors) {
        if (line.rfind("2024/", 0) == 0 && line.rfind("2024/june/broken.jpg", 0) != 0) {
            EXPECT_NE(line.find(" : a folder on its way was replaced by a link"), std::string::npos)
                << line;
        }
    }
    EXPECT_FALSE(fs::exists(dst / "2024" / "b.jpg"));
}

// The default destination lies inside the source; a link in the place of one of its subfolders
// must not take outputs out of it.
TEST_F(Subfolders, ALinkInThePlaceOfADestinationSubfolderIsNeverWrittenThrough) {
    const TempDir elsewhere;
    fs::create_directory_symlink(elsewhere.path(), src / "resized" / "2024");
    settings.set_recursive(true);
    ASSERT_EQ(start("").check, StartCheck::started);
    int refused = 0;
    for (const std::string& line : recorder.report.errors) {
        if (line.rfind("2024/b.png : ", 0) == 0 || line.rfind("2024/linked.png : ", 0) == 0) {
            EXPECT_NE(line.find("cannot create the folder 2024: a link or a file is in its place"),
                      std::string::npos)
                << line;
            ++refused;
        }
    }
    EXPECT_EQ(refused, 2);
    EXPECT_EQ(listing(elsewhere.path()), "");
}

// A failing file alone in its folder leaves no empty folder in the destination; folders that
// were there before the run stay.
TEST_F(Subfolders, AFolderMadeForNothingIsRemovedAtTheEnd) {
    const TempDir dst;
    fs::create_directories(src / "lonely" / "deeper");
    write_file(src / "lonely" / "deeper" / "broken.png", "not an image");
    fs::create_directories(dst / "2024" / "june");
    settings.set_recursive(true);
    ASSERT_EQ(start(dst.str()).check, StartCheck::started);
    EXPECT_EQ(recorder.report.errors.size(), 2u);  // the two broken files
    EXPECT_FALSE(fs::exists(dst / "lonely"));
    EXPECT_TRUE(fs::is_directory(dst / "2024" / "june"));
    EXPECT_TRUE(fs::exists(dst / "2024" / "b.jpg"));
}

}  // namespace
}  // namespace tolvane
