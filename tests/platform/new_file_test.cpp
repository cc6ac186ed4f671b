// A file written whole before it takes its name, on every system: placed with and without
// replacing, never over a name taken during the write unless asked, and nothing left when it is
// not placed. Each behaviour runs with the file system's own calls and, where the system can tell
// them apart, with those of one without links, unnamed files or the no-replace rename.
#include "platform/new_file.h"

#include "platform/error_text.h"
#include "platform/file_io.h"
#include "platform/utf8_paths.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "file_inspection.h"
#include "test_support.h"

namespace tolvane::platform {
namespace {

namespace fs = std::filesystem;
using testing::listing;
using testing::read_file;
using testing::TempDir;
using testing::write_file;

// What the file system is made to lack for the length of a scope.
enum class Lacking { nothing, unnamed_files, links };
constexpr Lacking LACKS[] = {Lacking::nothing, Lacking::unnamed_files, Lacking::links};

const char* lacking(Lacking what) {
    return what == Lacking::nothing ? "the system's own calls"
           : what == Lacking::links ? "without links"
                                    : "without unnamed files";
}

struct Simulated {
    explicit Simulated(Lacking what) {
        _simulate_file_system_without_unnamed_files(what == Lacking::unnamed_files);
        _simulate_file_system_without_links(what == Lacking::links);
    }
    ~Simulated() {
        _simulate_file_system_without_unnamed_files(false);
        _simulate_file_system_without_links(false);
    }
    Simulated(const Simulated&) = delete;
    Simulated& operator=(const Simulated&) = delete;
};

// Writes `text` through the name the file is written by, as an encoder does.
void write_through_name(const NewFile& file, const std::string& text) {
    OpenedByName opened = open_to_rewrite(path_from_utf8(file.name()));
    ASSERT_EQ(opened.error, 0) << error_text(opened.error);
    ASSERT_EQ(write_some(opened.file.native(), text.data(), text.size()).bytes,
              std::int64_t(text.size()));
    ASSERT_EQ(close_file(opened.file), 0);
}

// Every name in `folder` that is not hidden.
std::string shown(const fs::path& folder) {
    std::string names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (!testing::is_hidden(entry.path()))
            names += utf8_of(entry.path().filename()) + "\n";
    }
    return names;
}

TEST(NewFile, IsPlacedWholeWithOrWithoutReplacingAndNeverOverANameTakenUnasked) {
    enum class Other { none, before, during };  // another program's file under the name
    const struct {
        Other other;
        bool replace;
        Placed placed;
        const char* content;  // under the name afterwards
    } cases[] = {
        {Other::none, false, Placed::placed, "ours"},
        {Other::none, true, Placed::placed, "ours"},
        {Other::before, false, Placed::name_taken, "theirs"},
        {Other::before, true, Placed::placed, "ours"},
        {Other::during, false, Placed::name_taken, "theirs"},
        {Other::during, true, Placed::placed, "ours"},
    };
    for (const Lacking what : LACKS) {
        const Simulated simulated(what);
        for (const auto& c : cases) {
            SCOPED_TRACE(::testing::Message() << "other " << int(c.other) << ", replace "
                                              << c.replace << ", " << lacking(what));
            const TempDir dir;
            const fs::path out = dir / "out.jpg";
            if (c.other == Other::before)
                write_file(out, "theirs");
            {
                NewFile file(dir.path());
                ASSERT_EQ(file.error(), 0);
                write_through_name(file, "ours");
                // While written, the file shows under no name of the folder.
                EXPECT_EQ(shown(dir.path()), c.other == Other::before ? "out.jpg\n" : "");
                if (c.other == Other::during)
                    write_file(out, "theirs");
                const PlaceOutcome outcome = file.place(out, c.replace);
                EXPECT_EQ(outcome.placed, c.placed) << outcome.error;
            }
            EXPECT_EQ(read_file(out), c.content);
            EXPECT_FALSE(testing::is_hidden(out));
            EXPECT_EQ(listing(dir.path()), "out.jpg\n");
        }
    }
}

TEST(NewFile, OneNeverPlacedLeavesNothing) {
    for (const Lacking what : LACKS) {
        SCOPED_TRACE(lacking(what));
        const Simulated simulated(what);
        const TempDir dir;
        write_file(dir / "out.jpg", "earlier");
        {
            NewFile file(dir.path());
            ASSERT_EQ(file.error(), 0);
            write_through_name(file, "half of it");
        }
        EXPECT_EQ(listing(dir.path()), "out.jpg\n");
        EXPECT_EQ(read_file(dir / "out.jpg"), "earlier");
    }
}

TEST(NewFile, AFolderThatCannotHoldItIsRefusedWithTheSystemsReason) {
    const TempDir dir;
    write_file(dir / "plain", "a file, not a folder");
    for (const fs::path& folder : {dir / "missing", dir / "plain"}) {
        SCOPED_TRACE(utf8_of(folder));
        NewFile file(folder);
        EXPECT_NE(file.error(), 0);
        EXPECT_FALSE(error_text(file.error()).empty());
        EXPECT_EQ(file.place(dir / "out.jpg", true).placed, Placed::failed);
    }
    EXPECT_EQ(listing(dir.path()), "plain\n");
}

// The file written through its name and read back whole.
std::string content_of(const fs::path& path) {
    OpenedByName opened = open_to_read(path);
    if (opened.error != 0)
        return "cannot open: " + error_text(opened.error);
    std::string content(std::size_t(size_of(opened.file.native()).bytes), '\0');
    const int error = read_exactly(opened.file.native(), content.data(), content.size());
    return error == 0 ? content : "cannot read: " + error_text(error);
}

// Names as people write them, and folders deeper than Windows' old limit of 260 characters.
TEST(NewFile, NamesWithAccentsAndSpacesAndPathsBeyond260Characters) {
    const TempDir dir;
    std::vector<fs::path> made;
    fs::path deep = dir.path();
    for (const char letter : {'a', 'b', 'c', 'd', 'e'}) {
        deep /= std::string(60, letter);
        testing::make_folder(deep);
        made.push_back(deep);
    }
    ASSERT_GT(utf8_of(deep).size(), 300u);
    const std::string accented = "\xc3\x89t\xc3\xa9 2026";  // "Été 2026"
    const std::string photo =
        "Photo d\xe2\x80\x99\xc3\xa9t\xc3\xa9 n\xc2\xb0 1.jpg";  // "Photo d’été n° 1.jpg"
    const fs::path folders[] = {dir.path() / path_from_utf8(accented),
                                deep / path_from_utf8(accented)};
    for (const Lacking what : LACKS) {
        const Simulated simulated(what);
        for (const fs::path& folder : folders) {
            SCOPED_TRACE(::testing::Message()
                         << utf8_of(folder).size() << " characters, " << lacking(what));
            testing::make_folder(folder);
            const fs::path out = folder / path_from_utf8(photo);
            const struct {
                bool replace;
                const char* content;
                Placed placed;
            } passes[] = {{false, "first", Placed::placed},
                          {true, "second", Placed::placed},
                          {false, "third", Placed::name_taken}};
            for (const auto& pass : passes) {
                NewFile file(folder);
                ASSERT_EQ(file.error(), 0) << error_text(file.error());
                write_through_name(file, pass.content);
                EXPECT_EQ(file.place(out, pass.replace).placed, pass.placed) << pass.content;
            }
            EXPECT_EQ(content_of(out), "second");
            EXPECT_EQ(testing::names_in(folder), std::vector<std::string>{photo});
            testing::remove_name(out);
            testing::remove_name(folder);
        }
    }
    // Removed from the deepest up, as the scratch folder's own removal may not reach so deep.
    for (auto it = made.rbegin(); it != made.rend(); ++it)
        testing::remove_name(*it);
}

TEST(NewFile, ANameIsTakenByAnythingUnderItAndNotBeforeItIsMade) {
    const TempDir dir;
    EXPECT_FALSE(name_taken(dir / "out.jpg"));
    write_file(dir / "out.jpg", "x");
    fs::create_directory(dir / "folder");
    EXPECT_TRUE(name_taken(dir / "out.jpg"));
    EXPECT_TRUE(name_taken(dir / "folder"));
    EXPECT_FALSE(name_taken(dir / "missing" / "out.jpg"));
}

}  // namespace
}  // namespace tolvane::platform
