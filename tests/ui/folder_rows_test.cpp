/*
 * Checks, in real windows opened through the fixture, how the folder fields remember recent
 * folders, complete typed paths and count the images found. What one window leaves for the next
 * travels through recent.json: tests fill it with save_recent, or let a run or a close write it,
 * and read it back with load_recent. Stored state has to be in place before open(), since the
 * window reads it as it starts. Folder listing and path completion work on other threads, so the
 * tests poll for the expected result and do not read it straight away.
 */
#include "storage/recent_state.h"
#include "texts/texts.h"
#include "ui/folder_field.h"
#include "ui/images_found_line.h"
#include "window_fixture.h"

#include <QAction>
#include <QCheckBox>
#include <QCompleter>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScreen>
#include <QSignalSpy>
#include <QSysInfo>
#include <QTest>
#include <QToolButton>

#include <set>

namespace tolvane::testing {
namespace {

namespace fs = std::filesystem;

// The menu's entries as the user reads them, the separator as "--".
QStringList entries(const QMenu* menu) {
    QStringList out;
    for (const QAction* action : menu->actions())
        out << (action->isSeparator() ? QString("--") : action->text());
    return out;
}

// The text must match exactly, so a path holding "&" has to be passed as the menu spells it, with
// "&&". Null when no entry matches.
QAction* entry(const QMenu* menu, const QString& text) {
    for (QAction* action : menu->actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

// A file of the given size, its bytes never written (sizes are all the line reads).
void sized_file(const fs::path& path, std::uintmax_t size) {
    // resize_file needs a file that exists, so the folders and an empty file come first.
    fs::create_directories(path.parent_path());
    write_file(path, "");
    fs::resize_file(path, size);
}

using RecentFolders = WindowTest;

TEST_F(RecentFolders, AStartedRunPutsItsFoldersFirstInRecentJsonAndTheFieldsStayEmptyNextTime) {
    // The "&" is there on purpose: Qt menus read a single one as a shortcut mark, so the entry
    // must double it while the stored path keeps it as it is.
    const fs::path src = scratch.path() / "photos & more";
    const fs::path dst = scratch.path() / "out";
    fs::create_directories(src);
    // The only file cannot be converted, yet the folders must be remembered: what counts is that
    // the run started, not that it succeeded.
    write_file(src / "broken.jpg", "not an image");
    store_settings(R"({"lang": "en", "bg_color": "#000000"})");
    {
        TolvaneApp& a = open();
        EXPECT_FALSE(a.recent_sources()->button()->isEnabled());
        // A refused start remembers nothing.
        a.set_src_dir(qpath(scratch.path() / "missing"));
        a.start_flow();
        EXPECT_FALSE(fs::exists(settings_folder / "recent.json"));

        // The slash at the end must not reach the file; the stored source is compared with the
        // plain path below.
        a.set_src_dir(qpath(src) + "/");
        a.set_dst_dir(qpath(dst));
        a.start_flow();
        ASSERT_TRUE(wait_for_summary());
        EXPECT_TRUE(a.recent_sources()->button()->isEnabled());
    }
    // Read before the second window opens, so this can only be the first window's work.
    const RecentState stored = load_recent();
    EXPECT_EQ(stored.sources, std::vector<std::string>{src.string()});
    EXPECT_EQ(stored.destinations, std::vector<std::string>{dst.string()});
    // The other two files are written as before.
    EXPECT_EQ(settings_file(), R"({"lang": "en", "bg_color": "#000000"})");

    TolvaneApp& again = open();
    EXPECT_EQ(again.src_dir(), "");
    EXPECT_EQ(again.dst_dir(), "");
    again.recent_sources()->open();
    EXPECT_EQ(entries(again.recent_sources()->menu()),
              QStringList({qpath(src).replace("&", "&&"), "--", "Clear the list"}));
    // The entry is found by its doubled "&&", but the field must receive the real path with one
    // "&".
    entry(again.recent_sources()->menu(), qpath(src).replace("&", "&&"))->trigger();
    EXPECT_EQ(again.src_dir(), qpath(src));
}

TEST_F(RecentFolders, TheListIsNewestFirstWithoutTheFoldersThatAreGone) {
    // "gone" is stored below but never created, so it alone must drop out. With "c" stored ahead
    // of "a", a list sorted by name would fail too.
    for (const char* name : {"a", "b", "c"})
        fs::create_directories(scratch.path() / name);
    RecentState state;
    state.sources = {(scratch.path() / "c").string(), (scratch.path() / "gone").string(),
                     (scratch.path() / "a").string()};
    state.destinations = {(scratch.path() / "b").string()};
    save_recent(state);

    TolvaneApp& a = open();
    a.recent_sources()->open();
    EXPECT_EQ(entries(a.recent_sources()->menu()),
              QStringList({qpath(scratch.path() / "c"), qpath(scratch.path() / "a"), "--",
                           "Clear the list"}));
    a.recent_destinations()->open();
    EXPECT_EQ(entries(a.recent_destinations()->menu()),
              QStringList({qpath(scratch.path() / "b"), "--", "Clear the list"}));
    // Once every folder is gone, only the way to clear the list is left.
    fs::remove(scratch.path() / "b");
    // The same window opens the menu a second time, so the folders have to be checked at each
    // opening and not once at start.
    a.recent_destinations()->open();
    EXPECT_EQ(entries(a.recent_destinations()->menu()), QStringList({"Clear the list"}));

    a.lang = "fr";
    set_lang("fr");
    a._apply_language();
    a.recent_sources()->open();
    EXPECT_EQ(entries(a.recent_sources()->menu()).last(), "Effacer la liste");
    EXPECT_FALSE(a.recent_sources()->button()->toolTip().isEmpty());

    // Clearing one list empties it in the file too, and leaves the other one.
    entry(a.recent_sources()->menu(), "Effacer la liste")->trigger();
    EXPECT_FALSE(a.recent_sources()->button()->isEnabled());
    const RecentState stored = load_recent();
    EXPECT_TRUE(stored.sources.empty());
    // The stored destinations still hold "b", whose folder was removed above: the menu hides a
    // missing folder without dropping it from the file.
    EXPECT_EQ(stored.destinations, state.destinations);
}

TEST_F(RecentFolders, AltDownInTheFieldOpensItsList) {
    fs::create_directories(scratch.path() / "a");
    RecentState state;
    state.destinations = {(scratch.path() / "a").string()};
    save_recent(state);
    TolvaneApp& a = open();
    a.root->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(a.root));

    // Only a destination was stored, so the source field's list is empty and its menu must stay
    // shut.
    QTest::keyClick(folder_field(a, "f1"), Qt::Key_Down, Qt::AltModifier);
    EXPECT_FALSE(a.recent_sources()->menu()->isVisible());  // nothing to offer
    QTest::keyClick(folder_field(a, "f2"), Qt::Key_Down, Qt::AltModifier);
    EXPECT_TRUE(wait_until([&] { return a.recent_destinations()->menu()->isVisible(); }));
    EXPECT_EQ(entries(a.recent_destinations()->menu()).first(), qpath(scratch.path() / "a"));
    // An open popup holds the keyboard and mouse, so it is closed before the test ends.
    a.recent_destinations()->menu()->close();
}

TEST_F(RecentFolders, AnUnreadableRecentJsonIsIgnoredAndRewritten) {
    fs::create_directories(settings_folder);
    // Cut off in the middle of the array, so the JSON cannot be parsed. The readable "/a" must not
    // survive either: at the end the list holds the new source and nothing else.
    write_file(settings_folder / "recent.json", "{\"sources\": [\"/a\"");
    const fs::path src = scratch.path() / "src";
    fs::create_directories(src);
    write_file(src / "broken.png", "not an image");
    TolvaneApp& a = open();
    EXPECT_TRUE(dialogs.calls.empty());
    a.set_src_dir(qpath(src));
    a.start_flow();
    ASSERT_TRUE(wait_for_summary());
    EXPECT_EQ(load_recent().sources, std::vector<std::string>{src.string()});
}

TEST_F(RecentFolders, TheWindowComesBackAtItsSizeWithinTheScreenAndMoreOptionsAsLeft) {
    QSize left;
    {
        TolvaneApp& a = open();
        static_cast<QToolButton*>(a.w.at("b_more"))->setChecked(true);
        a.root->resize(700, 760);
        // Read back and not assumed to be 700 by 760, because the window's minimum size, which the
        // open options can raise, may overrule the request.
        left = a.root->size();
        a.root->close();
    }
    const RecentState closed = load_recent();
    ASSERT_TRUE(closed.window.has_value());
    EXPECT_EQ(*closed.window, (RecentState::Size{left.width(), left.height()}));
    EXPECT_TRUE(closed.more_options_open);

    // The order matters: the size is first cut to the screen and then raised to the minimum, so
    // the minimum wins on a small screen. On 1920x1080, 9000x7000 becomes 1920x1080; on 640x480
    // with a minimum of 680x720 it becomes 680x720. The minimum is read when the lambda is called,
    // from the window open at that moment.
    const auto expected = [&](QSize stored) {
        const QSize available = QGuiApplication::primaryScreen()->availableGeometry().size();
        return stored.boundedTo(available).expandedTo(root->minimumSize());
    };
    TolvaneApp& a = open();
    EXPECT_TRUE(static_cast<QToolButton*>(a.w.at("b_more"))->isChecked());
    // The window itself was not shown, so isVisible would be false whatever the box's state;
    // isVisibleTo asks whether the box would show along with its window.
    EXPECT_TRUE(a.w.at("more_box")->isVisibleTo(a.root));
    EXPECT_EQ(a.root->size(), expected(left));

    // A size from a larger screen is brought within this one.
    RecentState huge;
    // more_options_open keeps its default in this state, so the third window must come up folded
    // although the second one was open.
    huge.window = RecentState::Size{9000, 7000};
    save_recent(huge);
    TolvaneApp& b = open();
    EXPECT_FALSE(static_cast<QToolButton*>(b.w.at("b_more"))->isChecked());
    const QSize available = QGuiApplication::primaryScreen()->availableGeometry().size();
    EXPECT_EQ(b.root->size(), available.expandedTo(b.root->minimumSize()));
}

using FolderCompletion = WindowTest;

TEST_F(FolderCompletion, OffersFoldersOnlyInTheirLetterCase) {
    const fs::path pick = scratch.path() / "pick";
    for (const char* name : {"alpha", "alps", "beta", "Alright"})
        fs::create_directories(pick / name);
    // Both files begin with "al" like the wanted folders, so only the test for being a folder can
    // keep them out.
    write_file(pick / "alpha.jpg", "x");
    write_file(pick / "album", "x");
    // Windows' and macOS' folders ignore letter case, and their completion does too.
    const bool case_blind = QSysInfo::kernelType() == "winnt" || QSysInfo::kernelType() == "darwin";
    const std::set<QString> lower_case =
        case_blind ? std::set<QString>{qpath(pick / "alpha"), qpath(pick / "alps"),
                                       qpath(pick / "Alright")}
                   : std::set<QString>{qpath(pick / "alpha"), qpath(pick / "alps")};
    const std::set<QString> upper_case =
        case_blind ? lower_case : std::set<QString>{qpath(pick / "Alright")};
    TolvaneApp& a = open();
    for (const char* section : {"f1", "f2"}) {
        QLineEdit* field = folder_field(a, section);
        QCompleter* completer = field->completer();
        ASSERT_NE(completer, nullptr) << section;
        // Walks the completions row by row; setCurrentRow returns false past the last one, which
        // ends the loop. A set is used because the order of the rows does not matter.
        const auto offered = [&](const QString& prefix) {
            completer->setCompletionPrefix(prefix);
            std::set<QString> out;
            for (int row = 0; completer->setCurrentRow(row); ++row)
                out.insert(completer->currentCompletion());
            return out;
        };
        // A whole path at once, as pasted: its folder is read on the model's own thread.
        field->setText(qpath(pick) + "/al");
        // Each try sets the prefix again, so rows that arrived since the last try are seen. Once
        // the folder is loaded, the checks that follow need no waiting.
        ASSERT_TRUE(wait_until([&] { return !offered(field->text()).empty(); })) << section;
        EXPECT_EQ(offered(field->text()), lower_case) << section;
        EXPECT_EQ(offered(qpath(pick) + "/Al"), upper_case) << section;
    }
}

// Gives the tests the line under the source field and a sample folder with known sizes. line()
// goes through the open window, so open() must come first.
class ImagesFoundTest : public WindowTest {
  protected:
    QLabel* line() const { return static_cast<QLabel*>(app->w.at("lb_found")); }

    // Waits for the line to show `text`; the line's last text otherwise.
    ::testing::AssertionResult shows(const QString& text) {
        // Succeeds as soon as the texts match, so a text that already stands there passes at once.
        // To prove a change, the expected text must differ from the one before.
        if (wait_until([&] { return line()->text() == text; }))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the line shows \"" << line()->text().toStdString()
                                             << "\", not \"" << text.toStdString() << "\"";
    }

    // a.jpg and b.PNG directly in the folder, c.gif one folder down, and files a run never
    // takes: another extension, a hidden folder, the default destination.
    fs::path tree() const {
        // The sizes are chosen so that a wrong file shows in the total: a.jpg and b.PNG make 1.2 +
        // 0.9 = 2.1 MB, c.gif brings 2.5 MB, and each file to be left out would add an amount of
        // its own. The capitals in b.PNG check that the extension's letter case does not matter.
        const fs::path top = scratch.path() / "tree";
        sized_file(top / "a.jpg", 1'200'000);
        sized_file(top / "b.PNG", 900'000);
        sized_file(top / "notes.txt", 5'000'000);
        sized_file(top / "2024" / "c.gif", 400'000);
        sized_file(top / ".cache" / "d.png", 700'000);
        sized_file(top / "resized" / "e.png", 800'000);
        return top;
    }
};

TEST_F(ImagesFoundTest, CountsTheImagesARunWouldTakeAndTheirSize) {
    const fs::path top = tree();
    TolvaneApp& a = open();
    EXPECT_EQ(line()->text(), "");
    a.set_src_dir(qpath(top));
    EXPECT_TRUE(shows("2 images, 2.1 MB"));

    auto* recursive = static_cast<QCheckBox*>(a.w.at("cb_recursive"));
    recursive->setChecked(true);
    EXPECT_TRUE(shows("3 images, 2.5 MB"));
    // A destination inside the tree is not listed, as a run leaves it out.
    a.set_dst_dir(qpath(top / "2024"));
    // The count stays at 3 but the files differ: c.gif drops out with "2024", and resized/e.png
    // comes in because "resized" is no longer the destination. That makes 1.2 + 0.9 + 0.8 = 2.9
    // MB.
    EXPECT_TRUE(shows("3 images, 2.9 MB"));

    a.lang = "fr";
    set_lang("fr");
    a._apply_language();
    // Read without waiting: a change of language rewords the result already there, decimal comma
    // included, and must not need a new listing.
    EXPECT_EQ(line()->text(), "3 images, 2,9 Mo");

    a.set_src_dir("");
    EXPECT_TRUE(shows(""));
}

TEST_F(ImagesFoundTest, SaysNoImageOrWhyTheFolderCannotBeListed) {
    const fs::path empty = scratch.path() / "empty";
    // Not truly empty: a subfolder and a text file must still come out as "no image".
    fs::create_directories(empty / "sub");
    write_file(empty / "readme.txt", "x");
    write_file(scratch.path() / "a file.jpg", "x");
    // A link that points to itself, so resolving it never ends and the system reports too many
    // levels. The case is left out where no link could be made.
    const bool links = made_link("loop", scratch.path() / "loop");
    const std::string loop_reason =
        std::make_error_code(std::errc::too_many_symbolic_link_levels).message();
    struct Case {
        fs::path folder;
        QString text;
    };
    std::vector<Case> cases = {
        {empty, "no image"},
        {scratch.path() / "missing", "no such folder"},
        {scratch.path() / "a file.jpg", "not a folder"},
        {scratch.path() / "a file.jpg" / "sub", "no such folder"},
    };
    if (links)
        cases.push_back({scratch.path() / "loop",
                         QString::fromStdString("cannot read this folder: " + loop_reason)});
    // Permissions do not bind root, for whom a locked folder opens anyway, nor on Windows, where
    // a folder's access is its access list's and not its permission bits.
    const fs::path locked = scratch.path() / "locked";
    fs::create_directories(locked);
    fs::permissions(locked, fs::perms::none);
    std::error_code opens;
    // Opened only to fill the error code: the case is added where this very process is refused the
    // folder.
    fs::directory_iterator(locked, opens);
    if (opens)
        cases.push_back({locked, "cannot read this folder: permission denied"});
    TolvaneApp& a = open();
    // One window takes the cases in turn. No two neighbours expect the same text, so a line left
    // over from the case before cannot pass for the new answer.
    for (const Case& c : cases) {
        a.set_src_dir(qpath(c.folder));
        EXPECT_TRUE(shows(c.text)) << c.folder;
    }
}

TEST_F(ImagesFoundTest, FollowsTheFoldersContents) {
    const fs::path top = tree();
    TolvaneApp& a = open();
    a.set_src_dir(qpath(top));
    ASSERT_TRUE(shows("2 images, 2.1 MB"));
    // Nothing asks the window to look again; it must notice by itself. 2.1 + 1.0 gives 3.1 MB, and
    // removing a.jpg takes 1.2 off, leaving 1.9 MB.
    sized_file(top / "f.webp", 1'000'000);
    EXPECT_TRUE(shows("3 images, 3.1 MB"));
    fs::remove(top / "a.jpg");
    EXPECT_TRUE(shows("2 images, 1.9 MB"));
}

TEST_F(ImagesFoundTest, TheWindowGoesOnWhileAListingIsHeldAndANewerFolderWins) {
    const fs::path top = tree();
    const fs::path other = scratch.path() / "other";
    sized_file(other / "x.webp", 3000);
    TolvaneApp& a = open();
    Gate gate;
    // The hook has to be in place before the first folder is set, or that listing would run
    // through without being held.
    a.images_found()->set_listing_hook([&] { gate.hold(); });
    QSignalSpy shown(a.images_found(), &ImagesFoundLine::shown);

    a.set_src_dir(qpath(top));
    ASSERT_TRUE(wait_until([&] { return line()->text() == "looking for images..."; }));
    // The waiting text alone does not prove that the worker has begun; without this wait the newer
    // folder could arrive before the older listing is under way.
    gate.wait_until_holding();
    // The worker is held in the listing of `top`; the window still takes a newer folder.
    a.set_src_dir(qpath(other));
    a.images_found()->refresh_now();
    EXPECT_EQ(line()->text(), "looking for images...");
    // Lets the older listing finish as well. Its "2 images, 2.1 MB" is out of date by now and must
    // be dropped, which the recorded signals prove below.
    gate.release();
    EXPECT_TRUE(shows("1 image, 3.0 kB"));
    // The answer for the older folder never reached the line.
    for (const QList<QVariant>& signal : shown)
        EXPECT_EQ(signal.at(0).toString(), "1 image, 3.0 kB");
}

}  // namespace
}  // namespace tolvane::testing
