// Whether "Open folder" can hand the folder to a file manager, and what the user reads when not.
#include "ui/folder_handler.h"
#include "test_support.h"
#include "texts/texts.h"
#include "ui/dialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QTimer>

#include <sys/stat.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace tolvane::testing {
namespace {

TEST(FolderHandler, JudgedFromTheDesktopFileName) {
    const struct {
        std::optional<QString> desktop_id;
        FolderHandler expected;
    } cases[] = {
        {QStringLiteral("pcmanfm.desktop"), FolderHandler::file_manager},
        {QStringLiteral("org.gnome.Nautilus.desktop\n"), FolderHandler::file_manager},
        {QStringLiteral("org.kde.dolphin.desktop"), FolderHandler::file_manager},
        // A word that merely begins with our name is another program's.
        {QStringLiteral("tolvanesque.desktop"), FolderHandler::file_manager},
        {QStringLiteral(""), FolderHandler::none},
        {QStringLiteral(" \n"), FolderHandler::none},
        {QStringLiteral("org.tolvane.Tolvane.desktop"), FolderHandler::ourselves},
        {QStringLiteral("org.tolvane.Tolvane"), FolderHandler::ourselves},
        {QStringLiteral("tolvane.desktop"), FolderHandler::ourselves},
        // File managers' "open with" entries, and a desktop id from a subfolder of applications/.
        {QStringLiteral("userapp-tolvane-K3J2QZ.desktop"), FolderHandler::ourselves},
        {QStringLiteral("graphics-Tolvane.desktop"), FolderHandler::ourselves},
        {std::nullopt, FolderHandler::unknown},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(judge_folder_handler(c.desktop_id), c.expected)
            << (c.desktop_id ? c.desktop_id->toStdString() : "(not asked)");
    }
}

// A stand-in for xdg-mime: a shell script that notes its arguments and does `body`.
QString fake_xdg_mime(const TempDir& dir, const std::string& body) {
    const auto script = dir / "xdg-mime";
    write_file(script, "#!/bin/sh\necho \"$@\" > '" + (dir / "arguments").string() + "'\n" + body);
    ::chmod(script.c_str(), 0755);
    return QString::fromStdString(script.string());
}

TEST(FolderHandler, AsksXdgMimeForTheDefaultProgramOfFolders) {
    const struct {
        const char* what;
        std::string body;
        std::optional<QString> expected;
    } cases[] = {
        {"a file manager", "echo pcmanfm.desktop\n", QStringLiteral("pcmanfm.desktop")},
        {"none set (xdg-mime prints nothing and succeeds)", "exit 0\n", QStringLiteral("")},
        {"only the first line counts", "printf 'a.desktop\\nb.desktop\\n'\n",
         QStringLiteral("a.desktop")},
        {"xdg-mime fails", "echo 'xdg-mime: no method available' >&2\nexit 3\n", std::nullopt},
        {"xdg-mime dies", "kill -9 $$\n", std::nullopt},
    };
    for (const auto& c : cases) {
        const TempDir dir;
        EXPECT_EQ(default_folder_handler(fake_xdg_mime(dir, c.body)), c.expected) << c.what;
        EXPECT_EQ(read_file(dir / "arguments"), "query default inode/directory\n") << c.what;
    }
    const TempDir empty;
    EXPECT_EQ(default_folder_handler(QString::fromStdString((empty / "xdg-mime").string())),
              std::nullopt)
        << "xdg-utils missing";
}

TEST(FolderHandler, SaysWhyTheFolderIsNotOpenedAndShowsItsPath) {
    const QString path = QStringLiteral("/home/léa/Photos <2026>/resized");
    const std::string saved = current_lang();
    for (const char* lang : {"en", "fr"}) {
        set_lang(lang);
        const auto none = folder_not_opened_text(FolderHandler::none, path);
        const auto ourselves = folder_not_opened_text(FolderHandler::ourselves, path);
        ASSERT_TRUE(none && ourselves) << lang;
        EXPECT_TRUE(none->endsWith(QStringLiteral("\n") + path)) << lang;
        EXPECT_TRUE(ourselves->endsWith(QStringLiteral("\n") + path)) << lang;
        EXPECT_TRUE(ourselves->contains(QStringLiteral("Tolvane"))) << lang;
        EXPECT_NE(*none, *ourselves) << lang;
        // Worth trying: the file manager, or a desktop that could not be asked.
        EXPECT_EQ(folder_not_opened_text(FolderHandler::file_manager, path), std::nullopt);
        EXPECT_EQ(folder_not_opened_text(FolderHandler::unknown, path), std::nullopt);
    }
    set_lang("fr");
    EXPECT_TRUE(folder_not_opened_text(FolderHandler::none, path)->startsWith("Aucun programme"));
    set_lang(saved);
}

// Runs the event loop until `done` holds (or a generous bound passes, as a failure).
template <typename F>
bool run_events_until(F done) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > 20000)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    }
    return true;
}

// Notes what the information box showed, accepting it, whenever one comes up.
struct BoxWatch {
    QString text;
    Qt::TextFormat format = Qt::AutoText;
    Qt::TextInteractionFlags flags;
    QTimer look;

    BoxWatch() {
        // Waits on the box itself, not on time: the timer runs inside the box's own event loop.
        QObject::connect(&look, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            look.stop();
            text = box->text();
            format = box->textFormat();
            flags = box->textInteractionFlags();
            box->accept();
        });
        look.start(0);
    }
};

// The real dialogs, with xdg-mime answering from a script first on the PATH: the box appears with
// the path in selectable plain text, and nothing is started.
TEST(FolderHandler, TheBoxStandsInForTheFolderWhenOnlyTolvaneOrNothingWouldOpenIt) {
    const QString path = QStringLiteral("/tmp/<b>not bold</b>/resized");
    for (const auto& [answer, text_key] :
         {std::pair{"org.tolvane.Tolvane.desktop", "open_folder_self"},
          std::pair{"", "open_folder_none"}}) {
        const TempDir bin;
        fake_xdg_mime(bin, std::string("echo '") + answer + "'\n");
        const ScopedEnv path_env("PATH", bin.str() + ":" + std::getenv("PATH"));

        BoxWatch watch;
        QtDialogs dialogs;
        dialogs.open_folder(nullptr, path);
        ASSERT_TRUE(run_events_until([&] { return !watch.text.isEmpty(); })) << text_key;

        EXPECT_EQ(watch.text, QString::fromStdString(t(text_key, {{"path", path.toStdString()}})))
            << text_key;
        EXPECT_EQ(watch.format, Qt::PlainText);
        EXPECT_TRUE(watch.flags.testFlag(Qt::TextSelectableByMouse)) << text_key;
    }
}

// The click returns while xdg-mime has not answered yet (it waits on a pipe the test holds), and
// the window's event loop runs meanwhile; the box follows the answer.
TEST(FolderHandler, OpenFolderDoesNotWaitForTheDesktopsAnswer) {
    const QString path = QStringLiteral("/tmp/nowhere/resized");
    const TempDir bin;
    const std::string gate = (bin / "gate").string();
    ASSERT_EQ(::mkfifo(gate.c_str(), 0600), 0);
    fake_xdg_mime(bin, "read line < '" + gate + "'\necho ''\n");
    const ScopedEnv path_env("PATH", bin.str() + ":" + std::getenv("PATH"));

    BoxWatch watch;
    QtDialogs dialogs;
    dialogs.open_folder(nullptr, path);
    EXPECT_TRUE(watch.text.isEmpty());
    bool ticked = false;
    QTimer::singleShot(0, [&] { ticked = true; });
    ASSERT_TRUE(run_events_until([&] { return ticked; }));
    EXPECT_TRUE(watch.text.isEmpty()) << "answered before xdg-mime did";

    // Opening the pipe for writing waits for the script to open it for reading.
    write_file(gate, "go\n");
    ASSERT_TRUE(run_events_until([&] { return !watch.text.isEmpty(); }));
    EXPECT_EQ(watch.text,
              QString::fromStdString(t("open_folder_none", {{"path", path.toStdString()}})));
}

}  // namespace
}  // namespace tolvane::testing
