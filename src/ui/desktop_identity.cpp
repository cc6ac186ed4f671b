#include "ui/desktop_identity.h"

#include "platform/utf8_paths.h"
#include "storage/settings_file.h"

#include <QString>

namespace tolvane {

QIcon window_icon() {
    const QString name = QString::fromLatin1(APPLICATION_ID);
    if (QIcon::hasThemeIcon(name))
        return QIcon::fromTheme(name);
    const QIcon beside_program(
        QString::fromStdString(platform::utf8_of(resource_path("Tolvane.ico"))));
    // A missing file still makes a non-null QIcon; one without sizes draws nothing.
    if (beside_program.availableSizes().isEmpty())
        return {};
    return beside_program;
}

}  // namespace tolvane
