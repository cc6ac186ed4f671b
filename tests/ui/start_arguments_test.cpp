/*
 * Checks which source folder is derived from the paths given at start-up, by running a table of
 * argument lists against one small tree of real files in a scratch folder. Table paths are
 * relative, so the loop prefixes both the arguments and the expected folder with the scratch path
 * before comparing them. A new case needs a table row, and its files must be created in the test
 * body unless their absence is the point.
 */
#include "ui/start_arguments.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <QDir>

#include <string>
#include <vector>

namespace tolvane::testing {
namespace {

namespace fs = std::filesystem;

struct ArgumentsCase {
    const char* what;
    std::vector<std::string> arguments;  // relative to the scratch folder; "" stays empty
    const char* folder;                  // relative to the scratch folder; nullptr: ignored
};

// What a file manager hands over with %F, and the source folder the window starts with.
const ArgumentsCase CASES[] = {
    {"nothing", {}, nullptr},
    {"one folder", {"photos"}, "photos"},
    {"one folder with a trailing slash", {"photos/"}, "photos"},
    {"one file", {"photos/a.jpg"}, "photos"},
    {"files of one folder, images or not",
     {"photos/a.jpg", "photos/b.PNG", "photos/notes.txt"},
     "photos"},
    {"a folder whose name holds a blank", {"with space/d.jpg"}, "with space"},
    {"a link lies where it is, not where it points", {"photos/link.jpg", "photos/a.jpg"}, "photos"},
    {"files of two folders", {"photos/a.jpg", "other/c.jpg"}, nullptr},
    {"two folders", {"photos", "other"}, nullptr},
    {"a folder and a file", {"photos", "photos/a.jpg"}, nullptr},
    {"a file inside the folder also given", {"photos/a.jpg", "photos"}, nullptr},
    {"a missing file", {"photos/missing.jpg"}, nullptr},
    {"a missing file among present ones", {"photos/a.jpg", "photos/missing.jpg"}, nullptr},
    {"a missing folder", {"gone"}, nullptr},
    {"an empty argument", {""}, nullptr},
};

TEST(StartArguments, NameTheSourceFolderOnlyForOneFolderOrFilesOfOneFolder) {
    TempDir scratch;
    for (const char* folder : {"photos", "other", "with space"})
        fs::create_directory(scratch / folder);
    // "photos/missing.jpg" and "gone" from the table must stay out of these lists, as their cases
    // rely on absent paths.
    for (const char* file :
         {"photos/a.jpg", "photos/b.PNG", "photos/notes.txt", "other/c.jpg", "with space/d.jpg"})
        write_file(scratch / file, "x");
    // The target is in "other", so resolving the link would make its case look like files of two
    // folders and give no folder instead of "photos".
    fs::create_symlink(scratch / "other/c.jpg", scratch / "photos/link.jpg");

    for (const ArgumentsCase& c : CASES) {
        QStringList arguments;
        // Joining "" to the scratch path would name the existing scratch folder itself, so an
        // empty argument is passed on unjoined.
        for (const std::string& a : c.arguments)
            arguments << (a.empty() ? QString() : QString::fromStdString((scratch / a).string()));
        const QString expected =
            c.folder
                ? QDir::toNativeSeparators(QString::fromStdString((scratch / c.folder).string()))
                : QString();
        // As std::string, a null and an empty QString compare equal, so either counts as ignored.
        EXPECT_EQ(source_folder_from_arguments(arguments).toStdString(), expected.toStdString())
            << c.what;
    }
}

}  // namespace
}  // namespace tolvane::testing
