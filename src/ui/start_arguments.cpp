#include "ui/start_arguments.h"

#include <QDir>
#include <QFileInfo>

namespace tolvane {

QString source_folder_from_arguments(const QStringList& arguments) {
    if (arguments.isEmpty())
        return {};
    if (arguments.size() == 1) {
        const QFileInfo only(arguments.front());
        if (only.isDir())
            return QDir::toNativeSeparators(QDir::cleanPath(only.absoluteFilePath()));
    }
    QString folder;
    for (const QString& argument : arguments) {
        const QFileInfo file(argument);
        // The folder the name lies in, not where a link points: that is the folder the user saw.
        if (!file.exists() || file.isDir())
            return {};
        const QString parent = QDir::cleanPath(file.absolutePath());
        if (!folder.isEmpty() && parent != folder)
            return {};
        folder = parent;
    }
    return QDir::toNativeSeparators(folder);
}

}  // namespace tolvane
