#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <string>

namespace tolvane {

class TolvaneApp;

// The source folder named by the window's command-line arguments, as a file manager passes a
// selection ("tolvane %F"): one folder gives that folder, files that all lie in one folder give
// that folder; nothing, or anything else (several folders, a folder with files, files from two
// folders, a path that does not exist), gives no folder and the window starts as usual.
struct StartFolder {
    QString folder;
    // The folder named, its bytes escaped ("caf\xe9"), when its name is not text in this system's
    // encoding of file names: no text in the source field would name it, so there is none.
    std::string unusable_name;
};

// From the arguments as platform::command_arguments gives them, bytes that name files (the
// system's own on POSIX systems, UTF-8 on Windows).
StartFolder start_folder_from_arguments(const QList<QByteArray>& arguments);

// The same from arguments already decoded as texts; the folder, or an empty text.
QString source_folder_from_arguments(const QStringList& arguments);

// Starts the window with what its arguments name: the folder in the source field, or in the
// status line, in the window's language, why a folder named cannot be taken.
void apply_start_arguments(TolvaneApp& app, const QList<QByteArray>& arguments);

}  // namespace tolvane
