#include "ui/file_name_text.h"

namespace tolvane {

// Qt's decodeName would take the ANSI code page, which holds few of the names Windows can.
QString file_name_text(const QByteArray& name) {
    return QString::fromUtf8(name);
}

QByteArray file_name_bytes(const QString& text) {
    return text.toUtf8();
}

}  // namespace tolvane
