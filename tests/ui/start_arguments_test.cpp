/*
 * Checks how start arguments become the source folder: a folder comes back only when the arguments
 * agree on one that exists, otherwise an empty text. Each test builds its files in a scratch
 * folder of its own and derives the expected answer from the same paths. The first tests use names
 * that are text, the later ones a folder name that is not UTF-8, looked at first in the returned
 * StartFolder and then in the window's field and status line. What such a name should give depends
 * on how the system decodes file names, so decoding_holds settles it at run time.
 */
#include "ui/start_arguments.h"
#include "platform/utf8_paths.h"
#include "test_support.h"
#include "window_fixture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLabel>

#include <string>
#include <string_view>
#include <vector>

namespace tolvane::testing {
namespace {

namespace fs = std::filesystem;

struct ArgumentsCase {
    // Printed on failure, and read by the test as well: a text that contains "link" marks a case
    // to skip where no link could be made, so keep that word out of the other cases.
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
    // "gone" and "photos/missing.jpg" are never created: the cases about missing names rely on
    // that.
    for (const char* folder : {"photos", "other", "with space"})
        fs::create_directory(scratch / folder);
    for (const char* file :
         {"photos/a.jpg", "photos/b.PNG", "photos/notes.txt", "other/c.jpg", "with space/d.jpg"})
        write_file(scratch / file, "x");
    // The link lies in photos but points into other. Were it followed, the link case would hold
    // files of two folders (other/c.jpg and photos/a.jpg) and give nothing instead of photos.
    const bool links = made_link(scratch / "other/c.jpg", scratch / "photos/link.jpg");

    for (const ArgumentsCase& c : CASES) {
        if (!links && std::string_view(c.what).find("link") != std::string_view::npos)
            continue;  // NO_LINKS_HERE
        QStringList arguments;
        // An empty argument stays empty: joined to the scratch folder it would name that folder,
        // which exists, and the case would test something else.
        for (const std::string& a : c.arguments)
            arguments << (a.empty() ? QString() : QString::fromStdString((scratch / a).string()));
        const QString expected =
            c.folder
                ? QDir::toNativeSeparators(QString::fromStdString((scratch / c.folder).string()))
                : QString();
        EXPECT_EQ(source_folder_from_arguments(arguments).toStdString(), expected.toStdString())
            << c.what;
    }
}

// The arguments as the program reads them (UTF-8 on Windows, where argv would have them in the
// ANSI code page): a folder named in French is found and shown as it is written.
TEST(StartArguments, AFolderNamedWithAccentsIsTheSourceAsItIsWritten) {
    TempDir scratch;
    // The name goes through path_from_utf8 because a path built straight from a narrow string is
    // read in the ANSI code page on Windows, which would create a folder of another name.
    const fs::path folder = scratch.path() / platform::path_from_utf8("Été 2026 — crème");
    fs::create_directory(folder);
    write_file(folder / platform::path_from_utf8("brûlée.jpg"), "x");
    const QString expected =
        QDir::toNativeSeparators(QString::fromStdString(platform::utf8_of(folder)));
    // The folder itself and a file in it must both lead to the same folder.
    for (const fs::path& argument : {folder, folder / platform::path_from_utf8("brûlée.jpg")}) {
        const StartFolder start =
            start_folder_from_arguments({QByteArray::fromStdString(platform::utf8_of(argument))});
        EXPECT_EQ(start.folder.toStdString(), expected.toStdString())
            << platform::utf8_of(argument);
        EXPECT_EQ(start.unusable_name, "");
    }
}

// A name that is not UTF-8 (Latin-1 "café"), as another system or an old archive leaves it.
const std::string NOT_UTF8 = "caf\xe9";

// The path as raw bytes. A QString would have to decode the name first, and a name that is not
// text could be changed before the code under test sees it.
QByteArray bytes_of(const fs::path& path) {
    return QByteArray::fromStdString(path.string());
}

// Whether this system's decoding of file names holds the name: then the field can name it.
bool decoding_holds(const fs::path& path) {
    // Decodes the name and encodes it again: bytes the decoding cannot hold come back different.
    // In UTF-8, for one, the lone byte E9 becomes the replacement character, which encodes to
    // three other bytes, so the answer is false.
    return QFile::encodeName(QFile::decodeName(bytes_of(path))) == bytes_of(path);
}

TEST(StartArguments, AFolderWhoseNameIsNotTextIsFoundAndSaidSo) {
    TempDir scratch;
    fs::create_directory(scratch / NOT_UTF8);
    fs::create_directory(scratch / "photos");
    write_file(scratch / NOT_UTF8 / "a.jpg", "x");
    // Here only the file's name is not text. The folder is still photos, so the source must be
    // found whatever the file is called.
    write_file(scratch / "photos" / ("b" + NOT_UTF8 + ".jpg"), "x");
    const struct {
        const char* what;
        std::vector<std::string> arguments;
        std::string folder;
    } cases[] = {
        {"the folder", {NOT_UTF8}, NOT_UTF8},
        {"the folder with a trailing slash", {NOT_UTF8 + "/"}, NOT_UTF8},
        {"a file in it", {NOT_UTF8 + "/a.jpg"}, NOT_UTF8},
        {"a file so named in a folder that is text", {"photos/b" + NOT_UTF8 + ".jpg"}, "photos"},
    };
    for (const auto& c : cases) {
        QList<QByteArray> arguments;
        for (const std::string& a : c.arguments)
            arguments << bytes_of(scratch / a);
        const StartFolder start = start_folder_from_arguments(arguments);
        const fs::path folder = scratch / c.folder;
        // Asked for each case's folder rather than once for the system: where names are decoded as
        // UTF-8, the three cases in the odd folder take the second branch while the photos case
        // still takes the first.
        if (decoding_holds(folder)) {
            EXPECT_EQ(start.folder.toStdString(),
                      QDir::toNativeSeparators(QFile::decodeName(bytes_of(folder))).toStdString())
                << c.what;
            EXPECT_EQ(start.unusable_name, "") << c.what;
            // The field's text names the folder itself.
            EXPECT_TRUE(fs::is_directory(QFile::encodeName(start.folder).toStdString())) << c.what;
        } else {
            EXPECT_EQ(start.folder.toStdString(), "") << c.what;
            // Escaped as every name the program shows.
            EXPECT_EQ(start.unusable_name, folder.parent_path().string() + "/caf\\xe9") << c.what;
        }
    }
    // What names no folder still gives nothing, and says nothing.
    for (const std::vector<std::string>& names :
         {std::vector<std::string>{NOT_UTF8, "photos"}, {NOT_UTF8 + "/missing.jpg"}}) {
        QList<QByteArray> arguments;
        for (const std::string& a : names)
            arguments << bytes_of(scratch / a);
        // The first set names two folders that exist, the second a file that was never written. An
        // undecodable name is reported only when the arguments do settle on its folder, so
        // unusable_name stays empty here too.
        const StartFolder start = start_folder_from_arguments(arguments);
        EXPECT_EQ(start.folder.toStdString(), "");
        EXPECT_EQ(start.unusable_name, "");
    }
}

class StartArgumentsWindow : public WindowTest {};

TEST_F(StartArgumentsWindow, TheWindowStartsWithTheFolderOrSaysWhyNot) {
    const fs::path folder = scratch / NOT_UTF8;
    fs::create_directory(folder);
    for (const char* lang : {"en", "fr"}) {
        // Stored before open(), so that the new window starts in this language. Each round's
        // open() replaces the window of the round before, while the scratch folder stays the same.
        store_settings(std::string(R"({"lang": ")") + lang + R"("})");
        TolvaneApp& window = open();
        apply_start_arguments(window, {bytes_of(folder)});
        // The byte E9 is expected as four plain characters: a backslash, x, e and 9.
        const std::string shown = folder.parent_path().string() + "/caf\\xe9";
        if (decoding_holds(folder)) {
            EXPECT_EQ(window.src_dir().toStdString(),
                      QDir::toNativeSeparators(QFile::decodeName(bytes_of(folder))).toStdString());
        } else {
            EXPECT_EQ(window.src_dir().toStdString(), "");
            // The language is compared through std::string because lang is a char pointer, and ==
            // on two pointers would compare addresses.
            EXPECT_EQ(window.status->text().toStdString(),
                      lang == std::string("en")
                          ? "Cannot open the folder given, " + shown +
                                ": its name is not valid text on this system."
                          : "Impossible d'ouvrir le dossier donné, " + shown +
                                " : son nom n'est pas un texte valide sur ce système.");
        }
        // A folder whose name is text goes into the field as before, and the line stays.
        const QString before = window.status->text();
        // In the second round the folder is already there. create_directory then returns false
        // without throwing, so the loop can go on.
        fs::create_directory(scratch / "photos");
        apply_start_arguments(window, {bytes_of(scratch / "photos")});
        EXPECT_EQ(window.src_dir().toStdString(), (scratch / "photos").string());
        EXPECT_EQ(window.status->text(), before);
    }
}

}  // namespace
}  // namespace tolvane::testing
