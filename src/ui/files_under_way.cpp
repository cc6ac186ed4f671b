#include "ui/files_under_way.h"

namespace tolvane {

void FilesUnderWay::started(const QString& name) {
    if (!names_.contains(name))
        names_.append(name);
}

void FilesUnderWay::finished(const QString& name) {
    names_.removeOne(name);
}

QString FilesUnderWay::status_text(int total) const {
    const QString count = QString("[0/%1]").arg(total);
    // The names come escaped as the run gives them: one line each, nothing more to do.
    return names_.isEmpty() ? count : count + ' ' + names_.join(", ");
}

}  // namespace tolvane
