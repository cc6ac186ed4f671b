#pragma once

#include <QString>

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

// The desktop-file name `xdg_mime` (xdg-utils' xdg-mime) gives as the default program for
// folders, empty when there is none; nothing when it cannot be run, fails or takes too long.
std::optional<QString> default_folder_handler(const QString& xdg_mime = QStringLiteral("xdg-mime"));

// The text to show instead of opening `path`, in the current language; nothing when the handler
// should be tried.
std::optional<QString> folder_not_opened_text(FolderHandler handler, const QString& path);

}  // namespace tolvane
