// Two sources of one run on one output name: one keeps it, every other fails with a line naming
// the holder, whatever overwriting says, and nothing is counted as skipped that was not there
// before the run.
#include "core/batch_run.h"
#include "core/run/run_sources.h"
#include "core/run/source_listing.h"
#include "core/writing/output_name.h"

#include "fixtures.h"
#include "run_recorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

namespace tolvane {
namespace {

using namespace tolvane::testing;

struct SimulatedFolding {
    explicit SimulatedFolding(bool on) { _simulate_case_folding(on); }
    ~SimulatedFolding() { _simulate_case_folding(false); }
};

// The JPEG output name of a source ("sub/a.png" gives "sub/a.jpg").
std::string jpeg_output(const std::string& source) {
    return (fs::path(source).parent_path() / fs::path(source).stem()).generic_string() + ".jpg";
}

void save(const vips::VImage& image, const fs::path& path) {
    fs::create_directories(path.parent_path());
    const std::string extension = path.extension().string();
    if (extension == ".png")
        image.pngsave(path.string().c_str());
    else if (extension == ".gif")
        image.gifsave(path.string().c_str());
    else
        image.jpegsave(path.string().c_str());
}

// Sources that share an output name. The holder is the source whose output keeps its own name
// when there is one, else the first of them in the order the folder lists them (which the file
// system chooses, so the test reads it).
struct Claim {
    std::vector<std::string> sources;
    std::string own = {};  // the source named as the output, if any
};

struct ClaimCase {
    const char* what;
    std::vector<Claim> claims;
    bool overwrite = false;
    bool folds_case = false;
    int lanes = 0;
};

TEST(OneOutputPerName, TheHolderKeepsTheNameAndEveryOtherSourceFailsNamingIt) {
    const std::vector<Claim> three = {{{"a.jpg", "a.png", "a.gif"}, "a.jpg"}};
    const std::vector<Claim> without_own = {{{"a.png", "a.gif"}}};
    const std::vector<Claim> letter_case = {{{"A.jpg", "a.jpg"}}};
    const std::vector<Claim> subfolders = {
        {{"a.jpg", "a.png"}, "a.jpg"}, {{"sub/a.png", "sub/a.gif"}}, {{"sub/b.png"}}};
    const ClaimCase cases[] = {
        {"three sources, overwriting off", three, false},
        {"three sources, overwriting on", three, true},
        {"three sources, one lane", three, false, false, 1},
        {"no source named as the output", without_own, true},
        {"letter case, on a file system that ignores it", letter_case, false, true},
        {"letter case, ignored, overwriting on", letter_case, true, true},
        {"subfolders collide only within one folder", subfolders, false},
    };
    const bool folded_here = temporary_folders_fold_case();
    for (const ClaimCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> names;
        for (const Claim& claim : c.claims)
            names.insert(names.end(), claim.sources.begin(), claim.sources.end());
        if (folded_here && has_case_twins(names))
            continue;  // the two spellings would be one file here
        const SimulatedFolding folding(c.folds_case);
        TempDir src, dst;
        // Each source a width of its own, so that the output tells which one it came from.
        std::map<std::string, int> widths;
        bool recursive = false;
        for (const Claim& claim : c.claims) {
            for (const std::string& source : claim.sources) {
                const int width = 10 + 2 * int(widths.size());
                widths[source] = width;
                save(gradient(width, 8), src / source);
                recursive = recursive || source.find('/') != std::string::npos;
            }
        }
        JobSettings settings;
        settings.set_percent("100");
        settings.set_overwrite(c.overwrite);
        settings.set_recursive(recursive);
        Recorder recorder;
        BatchRun run(settings, recorder.events());
        run.set_lanes(c.lanes);
        std::error_code ec;
        const std::vector<ListedSource> listed =
            list_sources(src.path(), recursive, dst.path(), ec);
        ASSERT_EQ(run._start(src.str(), dst.str()).check, StartCheck::started);
        recorder.wait();

        std::map<std::string, std::string> holder_of;  // a source that lost -> the holder
        std::set<std::string> outputs;
        for (const Claim& claim : c.claims) {
            std::string holder = claim.own;
            for (size_t i = 0; holder.empty() && i < listed.size(); ++i) {
                const auto& sources = claim.sources;
                if (std::find(sources.begin(), sources.end(), listed[i].name) != sources.end())
                    holder = listed[i].name;
            }
            for (const std::string& source : claim.sources) {
                if (source != holder)
                    holder_of[source] = holder;
            }
            outputs.insert(jpeg_output(holder));
            EXPECT_EQ(load(dst / jpeg_output(holder)).width(), widths[holder]) << holder;
        }
        EXPECT_EQ(files_under(dst.path()), outputs);
        std::vector<std::string> expected_errors;
        for (const ListedSource& entry : listed) {
            if (holder_of.count(entry.name))
                expected_errors.push_back(entry.name + " : its output " + jpeg_output(entry.name) +
                                          " is also the output of " + holder_of[entry.name] +
                                          " in this run");
        }
        EXPECT_EQ(recorder.errors, expected_errors);
        EXPECT_EQ(recorder.ok, int(outputs.size()));
        EXPECT_EQ(recorder.skipped, 0);
    }
}

// The claims themselves, over names in a known order: a listing's order is the file system's.
TEST(OneOutputPerName, ClaimsGoToTheSourceNamedAsTheOutputElseToTheFirstListed) {
    struct Case {
        const char* what;
        std::vector<std::string> names;  // in list order
        bool folds_case;
        std::string suffix_later;  // the suffix as each file reads it, when changed during the run
        std::vector<std::string> errors;  // by name, empty for one that goes ahead
    };
    const Case cases[] = {
        {"the source named as the output holds it, though listed last",
         {"a.png", "a.gif", "a.jpg"},
         false,
         "",
         {"its output a.jpg is also the output of a.jpg in this run",
          "its output a.jpg is also the output of a.jpg in this run", ""}},
        {"else the first listed",
         {"b.gif", "b.png", "c.png"},
         false,
         "",
         {"", "its output b.jpg is also the output of b.gif in this run", ""}},
        {"letter case apart", {"B.png", "b.png"}, false, "", {"", ""}},
        {"letter case ignored",
         {"B.png", "b.png"},
         true,
         "",
         {"", "its output b.jpg is also the output of B.png in this run"}},
        {"letter case ignored in folders too",
         {"X/b.png", "x/b.gif"},
         true,
         "",
         {"", "its output x/b.jpg is also the output of X/b.png in this run"}},
        {"one name in two folders", {"x/b.png", "y/b.png"}, false, "", {"", ""}},
        // A suffix typed during the run: a name nobody claimed goes ahead; one another source
        // claimed at the start does not.
        {"a new suffix, a name nobody claimed", {"b.png", "b.gif"}, false, "_2", {"", ""}},
        {"a new suffix onto a claimed name",
         {"b_2.png", "b.png"},
         false,
         "_2",
         {"", "its output b_2.jpg is also the output of b_2.png in this run"}},
    };
    const bool folded_here = temporary_folders_fold_case();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (folded_here && has_case_twins(c.names))
            continue;  // the two spellings would be one file here
        const SimulatedFolding folding(c.folds_case);
        const TempDir src, dst;
        JobSettings settings;
        const RunSources sources(src.path(), c.names);
        const RunOutputs outputs(settings, dst.path(), c.names, sources);
        if (!c.suffix_later.empty())
            settings.set_suffix(c.suffix_later);
        for (size_t i = 0; i < c.names.size(); ++i) {
            std::string error;
            try {
                outputs.check_output(settings, c.names[i]);
            } catch (const FailureError& e) {
                error = e.what();
            }
            EXPECT_EQ(error, c.errors[i]) << c.names[i];
        }
    }
}

// Where the destination keeps letter case apart, A.jpg and a.jpg are two outputs.
TEST(OneOutputPerName, NamesThatDifferInCaseAreTwoOutputsWhereTheFileSystemKeepsThem) {
    TempDir src, dst;
    if (folds_case(src.path()) || folds_case(dst.path()))
        GTEST_SKIP() << "the temporary folder ignores letter case";
    gradient(10, 8).jpegsave((src / "A.jpg").string().c_str());
    gradient(12, 8).jpegsave((src / "a.jpg").string().c_str());
    JobSettings settings;
    settings.set_percent("100");
    Recorder recorder;
    BatchRun run(settings, recorder.events());
    ASSERT_EQ(run._start(src.str(), dst.str()).check, StartCheck::started);
    recorder.wait();
    EXPECT_TRUE(recorder.errors.empty()) << recorder.errors.front();
    EXPECT_EQ(recorder.ok, 2);
    EXPECT_EQ(load(dst / "A.jpg").width(), 10);
    EXPECT_EQ(load(dst / "a.jpg").width(), 12);
    // The question left nothing behind in the destination.
    EXPECT_EQ(listing(dst.path()), "A.jpg\na.jpg\n");
}

// An output there before the run still skips its holder; the other sources of that name fail.
TEST(OneOutputPerName, AnOutputThereBeforeTheRunIsStillSkipped) {
    TempDir src, dst;
    gradient(10, 8).jpegsave((src / "a.jpg").string().c_str());
    gradient(12, 8).pngsave((src / "a.png").string().c_str());
    gradient(14, 8).pngsave((src / "b.png").string().c_str());
    write_file(dst / "a.jpg", "there before");
    write_file(dst / "b.jpg", "there before too");
    JobSettings settings;
    Recorder recorder;
    BatchRun run(settings, recorder.events());
    ASSERT_EQ(run._start(src.str(), dst.str()).check, StartCheck::started);
    recorder.wait();
    EXPECT_EQ(recorder.skipped, 2);
    EXPECT_EQ(recorder.ok, 0);
    EXPECT_EQ(recorder.errors,
              std::vector<std::string>{
                  "a.png : its output a.jpg is also the output of a.jpg in this run"});
    EXPECT_EQ(read_file(dst / "a.jpg"), "there before");
    EXPECT_EQ(read_file(dst / "b.jpg"), "there before too");
}

// Converted into its own folder, a name that is a source of the run stays under the rule that
// protects sources, which names the source in the way.
TEST(OneOutputPerName, IntoItsOwnFolderAnotherSourceIsNeverReplaced) {
    TempDir src;
    gradient(20, 8).jpegsave((src / "a.jpg").string().c_str());
    gradient(12, 8).pngsave((src / "a.png").string().c_str());
    gradient(14, 8).gifsave((src / "a.gif").string().c_str());
    JobSettings settings;
    settings.set_overwrite(true);
    Recorder recorder;
    BatchRun run(settings, recorder.events());
    std::error_code ec;
    const std::vector<ListedSource> listed = list_sources(src.path(), false, src.path(), ec);
    ASSERT_EQ(run._start(src.str(), src.str()).check, StartCheck::started);
    recorder.wait();
    std::vector<std::string> expected;
    for (const ListedSource& entry : listed) {
        if (entry.name != "a.jpg")
            expected.push_back(
                entry.name + " : its output would replace a.jpg, another source file of this run");
    }
    EXPECT_EQ(recorder.errors, expected);
    EXPECT_EQ(recorder.ok, 1);
    EXPECT_EQ(load(src / "a.jpg").width(), 10);  // its own output, at half its size
    EXPECT_EQ(listing(src.path()), "a.gif\na.jpg\na.png\n");
}

// A suffix the window let through during a run (each file reads it as it starts) never writes
// outside the file's folder.
TEST(OneOutputPerName, ASuffixThatLeavesTheFolderFailsEachFile) {
    for (const std::string suffix : {"/x", "x\\y", ".", " .. "}) {
        SCOPED_TRACE(suffix);
        TempDir src, dst;
        gradient(10, 8).pngsave((src / "a.png").string().c_str());
        JobSettings settings;
        settings.set_suffix(suffix);
        Recorder recorder;
        BatchRun run(settings, recorder.events());
        ASSERT_EQ(run._start(src.str(), dst.str()).check, StartCheck::started);
        recorder.wait();
        EXPECT_EQ(recorder.errors, std::vector<std::string>{
                                       "a.png : the suffix \"" + suffix +
                                       "\" cannot hold \"/\" or \"\\\", nor be \".\" or \"..\""});
        EXPECT_EQ(listing(dst.path()), "");
    }
}

TEST(OneOutputPerName, ASuffixIsUsableUnlessItHoldsASeparatorOrNamesAFolder) {
    for (const std::string usable : {"", "_web", " _web ", "..x", "x.", "...", "-1.0"})
        EXPECT_TRUE(usable_suffix(usable)) << usable;
    for (const std::string unusable : {"/", "/x", "x/", "a\\b", "\\", ".", "..", " . ", "\t..\n"})
        EXPECT_FALSE(usable_suffix(unusable)) << unusable;
}

}  // namespace
}  // namespace tolvane
