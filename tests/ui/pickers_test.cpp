#include "window_fixture.h"

#include <vips/vips8>

#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QUrl>
#include <QWindow>

#include <functional>
#include <map>
#include <optional>

namespace tolvane::testing {
namespace {

namespace fs = std::filesystem;

// What the swatch really paints, read from its middle, away from the sunken border.
QColor swatch_colour(TolvaneApp& a) {
    // The size is taken from the grabbed image and not from the widget, because on a scaled screen
    // the image has more pixels than the widget has units and the middle would be missed.
    const QImage image = a.bg_preview->grab().toImage();
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

// The two answers are kept apart, so that a refused drag whose drop is still taken, or the
// reverse, shows up as a failure.
struct DragOutcome {
    bool enter_accepted;
    bool drop_accepted;
};

// A drag enters the window over the middle of `over` and is released there, delivered to the
// window as the platform delivers it, so that Qt picks the control that receives it. The drop is
// sent even when the enter was refused, to show that it would change nothing either.
DragOutcome drag_onto(QWidget* over, const QMimeData& mime) {
    // The native window exists only once the widget has been shown or otherwise created; before
    // that the handle is null, so callers show the window first.
    QWindow* window = over->window()->windowHandle();
    // The events go to the window, so the middle of the control is given in the window's
    // coordinates.
    const QPoint at = over->mapTo(over->window(), over->rect().center());
    const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
    QDragEnterEvent enter(at, actions, &mime, Qt::LeftButton, Qt::NoModifier);
    // Cleared before sending, here and for the drop, so that an accepted event can only mean that
    // a handler accepted it.
    enter.ignore();
    QApplication::sendEvent(window, &enter);
    QDropEvent drop(QPointF(at), actions, &mime, Qt::LeftButton, Qt::NoModifier);
    drop.ignore();
    QApplication::sendEvent(window, &drop);
    return {enter.isAccepted(), drop.isAccepted()};
}

using WindowDrops = WindowTest;

TEST_F(WindowDrops, OneExistingFolderOrFileSetsTheSourceAndNothingElseDoes) {
    const fs::path photos = scratch.path() / "photos";
    const fs::path blanks = scratch.path() / "My Photos 2024";
    const fs::path accented = scratch.path() / "Été 2024";
    // Trimming the drop text must not eat characters that belong to the name.
    const fs::path trailing_nbsp = scratch.path() / "nbsp\u00A0";
    const fs::path trailing_tab = scratch.path() / "ends\tin\ttab\t";
    for (const fs::path& folder : {photos, blanks, accented, trailing_nbsp})
        fs::create_directories(folder);
    // Windows keeps no control character in a name.
    std::error_code tab_refused;
    // The overload with an error code does not throw, so a system that refuses the name only loses
    // the case that needs this folder.
    fs::create_directories(trailing_tab, tab_refused);
    // The files hold no real picture: a drop depends on the path being there, not on what the file
    // contains.
    write_file(photos / "img.png", "any content");
    write_file(accented / "crème brûlée.jpg", "any content");

    // Gives back a function that fills the drag data later, inside the loop. It owns its list of
    // paths, since the list passed in is gone by then.
    const auto urls = [](std::vector<fs::path> paths) {
        return [paths = std::move(paths)](QMimeData& mime) {
            QList<QUrl> list;
            for (const fs::path& path : paths)
                list << QUrl::fromLocalFile(qpath(path));
            mime.setUrls(list);
        };
    };
    const auto text = [](const QString& value) {
        return [value](QMimeData& mime) { mime.setText(value); };
    };
    struct Case {
        const char* what;
        std::function<void(QMimeData&)> fill;
        std::optional<fs::path> source;  // nothing: the drag is refused and nothing changes
    };
    const Case cases[] = {
        {"a folder", urls({photos}), photos},
        {"a file gives its folder", urls({photos / "img.png"}), photos},
        {"a folder with blanks", urls({blanks}), blanks},
        {"a non-ASCII folder", urls({accented}), accented},
        {"a non-ASCII file", urls({accented / "crème brûlée.jpg"}), accented},
        {"a folder ending in a no-break space", urls({trailing_nbsp}), trailing_nbsp},
        {"a folder ending in a tab", urls({trailing_tab}), trailing_tab},
        {"two folders", urls({photos, blanks}), std::nullopt},
        {"a folder and a file", urls({photos, photos / "img.png"}), std::nullopt},
        {"a missing folder", urls({scratch.path() / "gone"}), std::nullopt},
        {"a remote address",
         [](QMimeData& mime) { mime.setUrls({QUrl("https://example.com/photos")}); }, std::nullopt},
        {"text in braces with blanks around", text("  {" + qpath(blanks) + "}\n "), blanks},
        {"text naming a file in braces", text("{" + qpath(accented / "crème brûlée.jpg") + "}"),
         accented},
        {"plain text of a folder", text(qpath(photos)), photos},
        {"text naming nothing", text("just some words"), std::nullopt},
        {"text of two braced paths", text("{" + qpath(blanks) + "} {" + qpath(accented) + "}"),
         std::nullopt},
        {"empty text", text(""), std::nullopt},
    };

    TolvaneApp& a = open();
    a.root->show();
    // Both fields start from a known text, so a refused drop that empties a field is told apart
    // from one that leaves it alone.
    const QString untouched_src = qpath(scratch.path() / "before");
    const QString untouched_dst = qpath(scratch.path() / "out");
    // The whole window takes drops, whatever is under the pointer: a field that takes text drops
    // of its own, a button that takes none, a bare part of the window.
    QWidget* const targets[] = {folder_field(a, "f1"), folder_field(a, "f2"), a.w.at("btn"),
                                a.w.at("f4"), a.progress};
    for (const Case& c : cases) {
        // Comparing an empty optional with a path gives false, so the cases that expect a refusal
        // are still run when the tab folder could not be made.
        if (tab_refused && c.source == trailing_tab)
            continue;
        for (QWidget* target : targets) {
            SCOPED_TRACE(std::string(c.what) + " over " + target->metaObject()->className());
            // Set again for every target, because an accepted drop has just changed the source.
            a.set_src_dir(untouched_src);
            a.set_dst_dir(untouched_dst);
            QMimeData mime;
            c.fill(mime);
            const DragOutcome outcome = drag_onto(target, mime);
            EXPECT_EQ(outcome.enter_accepted, c.source.has_value());
            EXPECT_EQ(outcome.drop_accepted, c.source.has_value());
            EXPECT_EQ(a.src_dir(), c.source ? qpath(*c.source) : untouched_src);
            // This holds also when the drop lands on the destination field itself: a drop always
            // sets the source, wherever the pointer is.
            EXPECT_EQ(a.dst_dir(), untouched_dst);
        }
    }
    // Refused drops are refused silently, with no box.
    EXPECT_TRUE(dialogs.calls.empty());
}

TEST_F(WindowDrops, TheDropTextRuleAppliesToWhatTheHandlerIsGiven) {
    const fs::path blanks = scratch.path() / "a b";
    fs::create_directories(blanks);
    write_file(blanks / "c d.png", "any content");
    TolvaneApp& a = open();
    // Each pair is the text dropped and the source expected. The first loses its outer blanks,
    // then its braces, and names the folder; the second names a file, so its folder is taken. A
    // doubled pair keeps one brace on each side and a lone opening brace is not removed, so
    // neither names anything on disk.
    const std::pair<QString, QString> cases[] = {
        {"\t{" + qpath(blanks) + "}  ", qpath(blanks)},
        {"{" + qpath(blanks / "c d.png") + "}", qpath(blanks)},
        // Only one pair of braces is removed.
        {"{{" + qpath(blanks) + "}}", ""},
        {"{" + qpath(blanks), ""},
        {"{}", ""},
        {"   ", ""},
    };
    for (const auto& [drop_text, expected] : cases) {
        SCOPED_TRACE(drop_text.toStdString());
        a.set_src_dir("");
        a.set_dst_dir("");
        // Calls the handler without any drag, so only the reading of the text is tested and not
        // the delivery by Qt.
        a._on_drop(drop_text);
        EXPECT_EQ(a.src_dir(), expected);
        EXPECT_EQ(a.dst_dir(), "");
    }
}

using WindowFolderPickers = WindowTest;

TEST_F(WindowFolderPickers, ChooserTitleStartFolderAndAnswer) {
    const fs::path existing = scratch.path() / "Été 2024";
    fs::create_directories(existing);
    write_file(scratch.path() / "file.png", "any content");
    const QString chosen = qpath(scratch.path() / "chosen folder é");

    // The getter and setter are held as member pointers, so the same checks serve both buttons.
    struct Picker {
        const char* button;
        std::map<std::string, QString> title;  // by language
        QString (TolvaneApp::*get)() const;
        void (TolvaneApp::*set)(const QString&);
    };
    const Picker pickers[] = {
        {"b_src",
         {{"en", "Source folder"}, {"fr", "Dossier source"}},
         &TolvaneApp::src_dir,
         &TolvaneApp::set_src_dir},
        {"b_dst",
         {{"en", "Output folder"}, {"fr", "Dossier destination"}},
         &TolvaneApp::dst_dir,
         &TolvaneApp::set_dst_dir},
    };
    // What the field holds and the folder the chooser must then open at. Only an existing folder
    // is passed on; a missing path or a path to a file gives no start folder.
    struct Start {
        QString field;
        QString start_folder;
    };
    const Start starts[] = {
        {"", ""},
        {qpath(existing), qpath(existing)},
        {qpath(scratch.path() / "missing"), ""},
        {qpath(scratch.path() / "file.png"), ""},
    };

    for (const char* lang : {"en", "fr"}) {
        // Written before the window opens, as the language of the window comes from the stored
        // settings here and is not switched afterwards.
        store_settings(std::string(R"({"lang": ")") + lang + R"(", "bg_color": "#FFFFFF"})");
        TolvaneApp& a = open();
        for (const Picker& picker : pickers) {
            for (const Start& start : starts) {
                for (const bool cancel : {true, false}) {
                    SCOPED_TRACE(std::string(lang) + " " + picker.button + " from \"" +
                                 start.field.toStdString() + (cancel ? "\", cancelled" : "\""));
                    (a.*picker.set)(start.field);
                    dialogs.calls.clear();
                    // One answer for the one click below: an empty string stands for a cancelled
                    // chooser. A leftover answer would be given to the next round.
                    dialogs.folders.push_back(cancel ? QString() : chosen);
                    click(a, picker.button);
                    // Stops the test here if no chooser was asked for, because the next lines read
                    // the first record.
                    ASSERT_EQ(dialogs.calls.size(), 1u);
                    EXPECT_EQ(dialogs.calls[0].kind, "folder");
                    EXPECT_EQ(dialogs.calls[0].title, picker.title.at(lang));
                    EXPECT_EQ(dialogs.calls[0].text, start.start_folder);
                    // A cancelled chooser leaves the field as it was, even when its text names
                    // nothing. The chosen folder was never created on disk, so the answer is taken
                    // as given.
                    EXPECT_EQ((a.*picker.get)(), cancel ? start.field : chosen);
                }
            }
        }
    }
}

TEST_F(WindowFolderPickers, EachPickerFillsOnlyItsOwnField) {
    TolvaneApp& a = open();
    a.set_src_dir("/source");
    a.set_dst_dir("/output");
    // Taken in order: the first answer goes to the click on b_src, the second to the click on
    // b_dst.
    dialogs.folders = {"/picked source", "/picked output"};
    // The field shows a chosen folder as the system writes it (backslashes on Windows).
    const QString picked_source = QDir::toNativeSeparators("/picked source");
    click(a, "b_src");
    EXPECT_EQ(a.src_dir(), picked_source);
    EXPECT_EQ(a.dst_dir(), "/output");
    click(a, "b_dst");
    EXPECT_EQ(a.src_dir(), picked_source);
    EXPECT_EQ(a.dst_dir(), QDir::toNativeSeparators("/picked output"));
}

using WindowColour = WindowTest;

TEST_F(WindowColour, WhiteAndBlackAreShownStoredAndRemembered) {
    // The settings folder itself holds blanks and accents.
    const fs::path moved_folder = scratch.path() / "Données d'été";
    const ScopedEnv moved("APPDATA", moved_folder.string());
    // The fixture's own path has to move together with the variable, or the test would write and
    // read settings in one folder while the program uses another.
    settings_folder = moved_folder / "Tolvane";

    struct Case {
        const char* button;
        const char* before;
        const char* after;
    };
    // The last case starts from a colour that is neither black nor white, so the button must set
    // its colour outright and not just swap the two.
    const Case cases[] = {
        {"b_white", "#000000", "#FFFFFF"},
        {"b_black", "#FFFFFF", "#000000"},
        {"b_black", "#12ab34", "#000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.button) + " after " + c.before);
        store_settings(std::string(R"({"lang": "en", "bg_color": ")") + c.before + "\"}");
        TolvaneApp& first = open();
        ASSERT_EQ(swatch_colour(first), QColor(c.before));
        click(first, c.button);
        EXPECT_EQ(first.settings.bg_color(), c.after);
        EXPECT_EQ(swatch_colour(first), QColor(c.after));
        const std::string stored = std::string(R"({"lang": "en", "bg_color": ")") + c.after + "\"}";
        // The whole text is compared, so storing the colour must also keep the language and the
        // layout of the file.
        EXPECT_EQ(settings_file(), stored);

        // The next start of the program.
        root.reset();
        TolvaneApp& next = open();
        EXPECT_EQ(next.settings.bg_color(), c.after);
        EXPECT_EQ(swatch_colour(next), QColor(c.after));
        // Opening the window again only reads the settings: the file must still be the same,
        // character for character.
        EXPECT_EQ(settings_file(), stored);
    }
    EXPECT_TRUE(dialogs.calls.empty());
}

TEST_F(WindowColour, AColourThatCannotBeStoredStillAppliesWithoutAWord) {
    // The settings folder is a regular file: no settings file can be written under it.
    write_file(settings_folder, "not a folder");
    TolvaneApp& a = open();
    click(a, "b_black");
    EXPECT_EQ(a.settings.bg_color(), "#000000");
    EXPECT_EQ(swatch_colour(a), QColor(Qt::black));
    EXPECT_TRUE(dialogs.calls.empty());
    // The program must not delete or replace the file that stands where its folder should be.
    EXPECT_EQ(read_file(settings_folder), "not a folder");
}

TEST_F(WindowColour, TheChooserStartsAtTheCurrentColourAndOnlyAChoiceChangesIt) {
    store_settings(R"({"lang": "fr", "bg_color": "#336699"})");
    TolvaneApp& a = open();
    const std::string file_before = settings_file();

    // One round with the chooser: clears the record, queues the answer, where nothing means
    // cancelled, and clicks. The record is returned by value, so it stays usable after the next
    // round clears the list.
    const auto pick = [&](std::optional<QColor> answer) {
        dialogs.calls.clear();
        dialogs.colours.push_back(answer);
        click(a, "b_color");
        // An ASSERT would need a function that returns nothing, so the count is only noted here
        // and the next line uses at().
        EXPECT_EQ(dialogs.calls.size(), 1u);
        return dialogs.calls.at(0);
    };

    const auto cancelled = pick(std::nullopt);
    EXPECT_EQ(cancelled.kind, "colour");
    EXPECT_EQ(cancelled.title, "Couleur de fond");
    // Compared as colours and not as text, so upper or lower case in the digits does not matter.
    EXPECT_EQ(QColor(cancelled.text), QColor("#336699"));
    EXPECT_EQ(a.settings.bg_color(), "#336699");
    EXPECT_EQ(swatch_colour(a), QColor("#336699"));
    EXPECT_EQ(settings_file(), file_before);

    pick(QColor(0x12, 0xab, 0xef));
    const QString chosen = QString::fromStdString(a.settings.bg_color());
    // The case of the stored digits is left open, but the file below must hold exactly the same
    // spelling as the setting.
    EXPECT_EQ(chosen.compare("#12ABEF", Qt::CaseInsensitive), 0) << chosen.toStdString();
    EXPECT_EQ(swatch_colour(a), QColor(0x12, 0xab, 0xef));
    EXPECT_EQ(settings_file(), R"({"lang": "fr", "bg_color": ")" + chosen.toStdString() + "\"}");

    // The next chooser starts from the colour just chosen; cancelling it keeps that colour.
    const std::string file_chosen = settings_file();
    const auto again = pick(std::nullopt);
    EXPECT_EQ(QColor(again.text), QColor(0x12, 0xab, 0xef));
    EXPECT_EQ(a.settings.bg_color(), chosen.toStdString());
    EXPECT_EQ(swatch_colour(a), QColor(0x12, 0xab, 0xef));
    EXPECT_EQ(settings_file(), file_chosen);
}

TEST_F(WindowColour, AChangeDuringARunAppliesToTheFilesConvertedAfterIt) {
    const fs::path src = scratch.path() / "transparent";
    fs::create_directories(src);
    const int count = 8;
    for (int i = 0; i < count; ++i) {
        // Fully transparent: the JPEG shows nothing but the background colour.
        vips::VImage::black(1200, 900, vips::VImage::option()->set("bands", 4))
            .cast(VIPS_FORMAT_UCHAR)
            .pngsave((src / ("clear" + std::to_string(i) + ".png")).string().c_str());
    }
    store_settings(R"({"lang": "en", "bg_color": "#FFFFFF"})");
    TolvaneApp& a = open();
    a.set_src_dir(qpath(src));
    // JPEG has no transparency, so the background fills these pictures completely and their mean
    // value tells which colour was used.
    a.set_mode("none");
    a.set_out_format("jpg");

    // One lane, held as its second file starts until the change has been made: the second file
    // has already read its settings by then, every later one reads the change.
    a.batch_run().set_lanes(1);
    Gate change_made;
    // Only the hook changes this, and with a single lane its calls never overlap, so a plain int
    // is enough.
    int started = 0;
    a.batch_run().set_file_hook([&](const std::string&, const StopSignal&) {
        if (++started == 2)
            change_made.hold();
    });
    QStringList first_two;
    // At value 1 the window waits for the lane to hold at the second file, clicks and lets it go.
    // At values 2 and 3 the status line still names the first and the second file, so those two
    // names are collected as the ones started before the change.
    QObject::connect(a.progress, &QProgressBar::valueChanged, [&](int finished) {
        // The status line still names the previous file while the bar moves on.
        if (finished == 2 || finished == 3)
            first_two << a.status->text().section("] ", 1);
        if (finished == 1) {
            // The first file's end can reach the window before the lane takes the second file:
            // clicking then would change a file meant to start before the change.
            change_made.wait_until_holding();
            click(a, "b_black");
            change_made.release();
        }
    });
    a.start_flow();
    ASSERT_TRUE(wait_for_summary());
    EXPECT_TRUE(dialogs.calls[0].text.startsWith(QString::number(count) + " image(s) processed."))
        << dialogs.calls[0].text.toStdString();
    // With fewer names the sorting below would blame the wrong files, so the test stops here.
    ASSERT_EQ(first_two.size(), 2);

    int black = 0;
    for (const auto& entry : fs::directory_iterator(src / "resized")) {
        const double mean = vips::VImage::new_from_file(entry.path().string().c_str()).avg();
        // The status line names the sources, so the stem of the output gets ".png" back before it
        // is looked up.
        const QString name = QString::fromStdString(entry.path().stem().string() + ".png");
        if (first_two.contains(name)) {
            // White gives a mean near 255 and black one near 0. The limits of 250 and 5 leave a
            // little room for JPEG rounding.
            EXPECT_GT(mean, 250) << name.toStdString() << " started before the change";
        } else {
            EXPECT_LT(mean, 5) << name.toStdString() << " started after the change";
            ++black;
        }
    }
    // Of 8 files, 2 started before the change, so 6 must be black. Counting them also catches
    // outputs that are missing from the folder, which the loop alone would pass over.
    EXPECT_EQ(black, count - 2);
    EXPECT_EQ(settings_file(), R"({"lang": "en", "bg_color": "#000000"})");
}

}  // namespace
}  // namespace tolvane::testing
