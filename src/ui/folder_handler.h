#pragma once

#include <QObject>
#include <QString>

#include <functional>

#include <optional>

namespace tolvane {

// What the desktop would do with a folder handed to it.
enum class FolderHandler {
    file_manager,  // some other program opens folders
    none,          // nothing is set to open folders
    ourselves,     // folders open in Tolvane, which would only open another window on it
    unknown,       // the desktop could not be asked; trying is the only way to know
};

// Judges the desktop-file name the desktop gives for folders (`xdg-mime query default
// inode/directory`); nothing means it could not be asked. Any entry named after Tolvane starts
// Tolvane: ours, an older or hand-made one, or a file manager's "open with" copy
// (userapp-tolvane-XXXXXX.desktop).
FolderHandler judge_folder_handler(const std::optional<QString>& desktop_id);

// Asks `xdg_mime` (xdg-utils' xdg-mime) for the desktop-file name of the default program for
// folders without waiting for it: `answer` is called once, later, on the thread of `context`,
// with that name, empty when there is none, or nothing when xdg-mime cannot be run, fails or
// takes too long. The window stays responsive meanwhile (xdg-mime is a shell script: tens of
// milliseconds, half a second on a loaded machine). Nothing is called once `context` is gone.
void query_folder_handler(QObject* context, std::function<void(std::optional<QString>)> answer,
                          const QString& xdg_mime = QStringLiteral("xdg-mime"));

// The same answer, waited for in an event loop of its own.
std::optional<QString> default_folder_handler(const QString& xdg_mime = QStringLiteral("xdg-mime"));

// The text to show instead of opening `path`, in the current language; nothing when the handler
// should be tried.
std::optional<QString> folder_not_opened_text(FolderHandler handler, const QString& path);

}  // namespace tolvane
