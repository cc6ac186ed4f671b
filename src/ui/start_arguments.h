#pragma once

#include <QString>
#include <QStringList>

namespace tolvane {

// The source folder named by the window's command-line arguments, as a file manager passes a
// selection ("tolvane %F"): one folder gives that folder, files that all lie in one folder give
// that folder; nothing, or anything else (several folders, a folder with files, files from two
// folders, a path that does not exist), gives an empty text and the window starts as usual.
QString source_folder_from_arguments(const QStringList& arguments);

}  // namespace tolvane
